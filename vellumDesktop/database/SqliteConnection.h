#pragma once
#include <string>

struct sqlite3;

namespace VellumDBDetail {

// Owns one SQLite connection to one database file. The file is not touched until Open().
// One connection belongs to one thread at a time; use one connection per thread.
class SqliteConnection final {
public:
    explicit SqliteConnection(std::string path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens (creating an empty file if missing) with the busy time-out set. Raises
    // "VellumDataBaseException" with code 0 when the file cannot be opened. Opening an open
    // connection returns the same handle.
    sqlite3* Open();
    // Closes the connection; harmless when it is not open.
    void Close() noexcept;

    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }
    const std::string& path() const { return m_path; }

    // SQLite's last error code and message on this connection (0 and a note when not open).
    int errorCode() const;
    std::string errorMessage() const;

    // Waits this long for a lock held by another connection before a statement fails.
    static constexpr int kBusyTimeoutMs = 600000;

private:
    std::string m_path;
    sqlite3* m_db = nullptr;
};

} // namespace VellumDBDetail
