#include "database/SqliteConnection.h"

#include <sqlite3.h>

#include <atomic>

#include "common/QNException.h"
#include "database/SqliteStatementCache.h"

namespace VellumDBDetail {

namespace {
std::atomic<int> s_busyTimeoutMs{SqliteConnection::kBusyTimeoutMs};
} // namespace

int SqliteConnection::BusyTimeout()
{
    return s_busyTimeoutMs.load();
}

void SqliteConnection::SetBusyTimeout(int milliseconds)
{
    s_busyTimeoutMs.store(milliseconds);
}

SqliteConnection::SqliteConnection(std::string path) : m_path(std::move(path))
{ }

SqliteConnection::~SqliteConnection()
{
    Close();
}

sqlite3* SqliteConnection::Open()
{
    if (m_db)
        return m_db;
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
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
    sqlite3_busy_timeout(db, BusyTimeout());
    // A double-quoted name is always a name: an unknown column must fail, not read as text.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    m_db = db;
    m_statements = std::make_shared<SqliteStatementCache>(db);
    return m_db;
}

namespace {
// The progress handler runs after this many virtual-machine steps: often enough to stop within
// milliseconds, rarely enough to cost nothing.
constexpr int kStepsPerCheck = 256;
} // namespace

sqlite3* SqliteConnection::OpenUntrusted(const WorkLimits& limits)
{
    if (m_db)
        return m_db;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string reason = db ? sqlite3_errmsg(db) : "Could not open the database";
        sqlite3_close_v2(db);
        throw QNException(QNExceptionName::kDataBase, rc, reason);
    }
    // Every setting must hold before the schema is first read; a refusal is a failure.
    const bool configured =
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) == SQLITE_OK &&
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) == SQLITE_OK &&
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr) == SQLITE_OK &&
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr) == SQLITE_OK &&
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr) == SQLITE_OK &&
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "PRAGMA trusted_schema = OFF; PRAGMA query_only = ON", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!configured) {
        const std::string reason = sqlite3_errmsg(db);
        const int code = sqlite3_errcode(db);
        sqlite3_close_v2(db);
        throw QNException(QNExceptionName::kDataBase, code, reason);
    }
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, limits.maxValueBytes);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    m_work = WorkBudget{limits, std::chrono::steady_clock::now() + limits.maxTime, 0, false};
    sqlite3_progress_handler(db, kStepsPerCheck, &SqliteConnection::OnProgress, &m_work);
    m_db = db;
    m_statements = std::make_shared<SqliteStatementCache>(db);
    return m_db;
}

int SqliteConnection::OnProgress(void* context)
{
    auto* budget = static_cast<WorkBudget*>(context);
    budget->steps += kStepsPerCheck;
    const bool cancelled = budget->limits.cancel && budget->limits.cancel->load();
    if (cancelled || budget->steps > budget->limits.maxSteps || std::chrono::steady_clock::now() > budget->deadline)
        budget->reached = true;
    return budget->reached ? 1 : 0;
}

void SqliteConnection::Close() noexcept
{
    if (m_statements) {
        m_statements->close();
        m_statements.reset();
    }
    if (m_db) {
        // close_v2 defers the close until every statement is finalized (a statement still lent
        // finalizes when it comes back), so no handle leaks.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

int SqliteConnection::errorCode() const
{
    return m_db ? sqlite3_errcode(m_db) : 0;
}

std::string SqliteConnection::errorMessage() const
{
    return m_db ? sqlite3_errmsg(m_db) : std::string("The database is not open");
}

} // namespace VellumDBDetail
