#pragma once
#include <mutex>
#include <string>

#include "sqlite/SqliteConnection.h"

namespace weblibd {

// The server's database file "weblibd.sqlite3" inside the data folder: accounts, libraries,
// contents, labels, sales, the store's publications, the update manifest, faults and settings.
// Creates the folder and the schema when missing. Callers hold lock() around every use, since
// one connection serves all request threads.
class WebLibDatabase final {
public:
    explicit WebLibDatabase(const std::string& dataDir);
    WebLibDatabase(const WebLibDatabase&) = delete;
    WebLibDatabase& operator=(const WebLibDatabase&) = delete;

    sqlite::SqliteConnection& connection() { return m_db; }
    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(m_mutex); }
    const std::string& dataDir() const { return m_dataDir; }

    // A value of the "setting" table; `fallback` when it is not set.
    std::string setting(const std::string& key, const std::string& fallback = {});
    void setSetting(const std::string& key, const std::string& value);

private:
    std::string m_dataDir;
    std::mutex m_mutex;
    sqlite::SqliteConnection m_db;
};

} // namespace weblibd
