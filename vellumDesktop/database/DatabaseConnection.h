#pragma once
#include <memory>
#include <string>

#include "sqlite/SqliteConnection.h"

struct sqlite3;

namespace VellumDBDetail {

// The connection of the library's databases: the SQLite connection opened the way these files are
// always opened, with its failures raised as QNException "VellumDataBaseException". The file is
// not touched until Open(). One connection belongs to one thread at a time; use one per thread.
class DatabaseConnection final {
public:
    using WorkLimits = sqlite::SqliteConnection::WorkLimits;

    explicit DatabaseConnection(std::string path);
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    // Opens (creating an empty file if missing) with the busy time-out set. Raises
    // "VellumDataBaseException" with code 0 when the file cannot be opened. Opening an open
    // connection returns the same handle.
    sqlite3* Open();
    // Opens a file that came from outside and may be hostile (read-only, never created,
    // defensive, bounded work: sqlite::SqliteConnection::openUntrusted). Raises
    // "VellumDataBaseException" (SQLite's code) when the file cannot be opened.
    sqlite3* OpenUntrusted(const WorkLimits& limits);
    // Whether a statement of an OpenUntrusted connection was interrupted by its limits or cancel.
    bool workLimitReached() const { return m_connection.workLimitReached(); }

    // Closes the connection; harmless when it is not open.
    void Close() noexcept { m_connection.close(); }

    bool isOpen() const { return m_connection.isOpen(); }
    sqlite3* handle() const { return m_connection.handle(); }
    // The prepared statements kept for this connection while it is open (nullptr when closed).
    const std::shared_ptr<sqlite::SqliteStatementCache>& statements() const { return m_connection.statements(); }
    const std::string& path() const { return m_connection.path(); }

    // SQLite's last error code and message on this connection (0 and a note when not open).
    int errorCode() const { return m_connection.errorCode(); }
    std::string errorMessage() const { return m_connection.errorMessage(); }

    // Waits this long for a lock held by another connection before a statement fails.
    static constexpr int kBusyTimeoutMs = 600000;
    // The time-out connections opened from now on use (kBusyTimeoutMs unless set; tests shorten
    // it to see what a database that stays busy does).
    static int BusyTimeout();
    static void SetBusyTimeout(int milliseconds);

private:
    sqlite::SqliteConnection m_connection;
};

} // namespace VellumDBDetail
