#include "SqliteConnection.h"

#include <sqlite3.h>

#include "QNException.h"

namespace VellumDBDetail {

SqliteConnection::SqliteConnection(std::string path) : m_path(std::move(path)) {}

SqliteConnection::~SqliteConnection() { Close(); }

sqlite3* SqliteConnection::Open()
{
    if (m_db)
        return m_db;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db); // a handle is returned even on failure
        throw QNException(QNExceptionName::kDataBase, 0, "Could not open the database");
    }
    if (!db)
        throw QNException(QNExceptionName::kDataBase, 0, "Failed to get the database handle.");
    if (sqlite3_errcode(db) != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw QNException(QNExceptionName::kDataBase, 0, "The database did not report a good connection");
    }
    // The journal stays SQLite's default rollback journal, not WAL: after every commit the one
    // database file is complete on its own, so it can be stored to and read back from cloud
    // storage as a file, read on a read-only medium, and opened by any SQLite version. Whole copies
    // of a database in use go through the online backup (VellumDBUtil::CopyDatabase).
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A double-quoted name is always a name: an unknown column must fail, not read as text.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    m_db = db;
    return m_db;
}

void SqliteConnection::Close() noexcept
{
    if (m_db) {
        // close_v2 defers the close until every statement is finalized, so no handle leaks.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

int SqliteConnection::errorCode() const { return m_db ? sqlite3_errcode(m_db) : 0; }

std::string SqliteConnection::errorMessage() const
{
    return m_db ? sqlite3_errmsg(m_db) : std::string("The database is not open");
}

} // namespace VellumDBDetail
