#pragma once
#include <string>

struct sqlite3;

namespace weblibd {

// One SQLite connection (RAII). Failures raise std::runtime_error with SQLite's message.
// Not safe for concurrent use: the server serialises access with its own mutex.
class SqliteConnection final {
public:
    // Opens (creating when missing) the database file, in WAL mode with a busy time-out so that
    // the admin commands of another process can write while the server runs.
    explicit SqliteConnection(const std::string& path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs statements without parameters (schema, pragmas, BEGIN/COMMIT).
    void exec(const std::string& sql);
    long long lastInsertRowid() const;
    int changes() const;
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

} // namespace weblibd
