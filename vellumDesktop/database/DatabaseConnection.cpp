#include "database/DatabaseConnection.h"

#include <atomic>

#include "common/QNException.h"
#include "sqlite/SqliteError.h"

namespace VellumDBDetail {

namespace {
std::atomic<int> s_busyTimeoutMs{DatabaseConnection::kBusyTimeoutMs};
} // namespace

int DatabaseConnection::BusyTimeout()
{
    return s_busyTimeoutMs.load();
}

void DatabaseConnection::SetBusyTimeout(int milliseconds)
{
    s_busyTimeoutMs.store(milliseconds);
}

DatabaseConnection::DatabaseConnection(std::string path) : m_connection(std::move(path))
{ }

sqlite3* DatabaseConnection::Open()
{
    sqlite::SqliteConnection::OpenOptions options;
    // The journal stays SQLite's default rollback journal, not WAL: after every commit the one
    // database file is complete on its own, so it can be stored to and read back from cloud
    // storage as a file, read on a read-only medium, and opened by any SQLite version. Whole copies
    // of a database in use go through the online backup (VellumDBUtil::CopyDatabase).
    options.busyTimeoutMs = BusyTimeout();
    // A double-quoted name is always a name: an unknown column must fail, not read as text.
    options.strictNames = true;
    try {
        return m_connection.open(options);
    } catch (const sqlite::SqliteError&) {
        throw QNException(QNExceptionName::kDataBase, 0, "Could not open the database");
    }
}

sqlite3* DatabaseConnection::OpenUntrusted(const WorkLimits& limits)
{
    try {
        return m_connection.openUntrusted(limits);
    } catch (const sqlite::SqliteError& error) {
        throw QNException(QNExceptionName::kDataBase, error.code(), error.message());
    }
}

} // namespace VellumDBDetail
