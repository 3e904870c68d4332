/*
 * Opens, configures and closes one SQLite connection. Both ways of opening work on a local handle,
 * hand it to abandon() on failure and to adopt() once everything is set, so a connection whose
 * setup failed is never stored. adopt() pairs the handle with a statement cache, and close() takes
 * the two down in the opposite order. The work budget is a member because SQLite's progress
 * handler keeps a pointer to it.
 */
#include "sqlite/SqliteConnection.h"

#include <sqlite3.h>

#include "sqlite/SqliteError.h"
#include "sqlite/SqliteStatementCache.h"

namespace sqlite {

namespace {
// The progress handler runs after this many virtual-machine steps: often enough to stop within
// milliseconds, rarely enough to cost nothing.
constexpr int kStepsPerCheck = 256;

// Closes a connection that failed on its way to being opened, then raises its error.
[[noreturn]] void abandon(sqlite3* db, int code, const std::string& doing)
{
    // Copied before the close, because the text belongs to the handle. The handle is null when
    // SQLite could not allocate one.
    const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    sqlite3_close_v2(db); // a handle is returned even on failure
    throw SqliteError(code, message, doing);
}
} // namespace

SqliteConnection::SqliteConnection(std::string path) : m_path(std::move(path))
{ }

SqliteConnection::~SqliteConnection()
{
    close();
}

sqlite3* SqliteConnection::open(const OpenOptions& options)
{
    if (m_db)
        return m_db;
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (options.create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    if (const int rc = sqlite3_open_v2(m_path.c_str(), &db, flags, nullptr); rc != SQLITE_OK || !db)
        abandon(db, rc == SQLITE_OK ? SQLITE_NOMEM : rc, "cannot open database " + m_path);
    // Set before the setup runs, so that a setup statement meeting another connection's lock
    // already waits.
    if (options.busyTimeoutMs > 0)
        sqlite3_busy_timeout(db, options.busyTimeoutMs);
    if (options.strictNames) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    }
    if (!options.setup.empty()) {
        if (const int rc = sqlite3_exec(db, options.setup.c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
            abandon(db, rc, "database");
    }
    return adopt(db);
}

// A connection that is already open is returned as it stands; the limits apply only when this call
// does the opening.
sqlite3* SqliteConnection::openUntrusted(const WorkLimits& limits)
{
    if (m_db)
        return m_db;
    sqlite3* db = nullptr;
    if (const int rc = sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        rc != SQLITE_OK || !db)
        abandon(db, rc == SQLITE_OK ? SQLITE_NOMEM : rc, "cannot open database " + m_path);
    // Every setting must hold before the schema is first read; a refusal is a failure.
    const bool configured =
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) == SQLITE_OK &&
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) == SQLITE_OK &&
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr) == SQLITE_OK &&
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr) == SQLITE_OK &&
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr) == SQLITE_OK &&
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "PRAGMA trusted_schema = OFF; PRAGMA query_only = ON", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!configured)
        abandon(db, sqlite3_errcode(db), "cannot open database " + m_path);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, limits.maxValueBytes);
    // With no attached databases allowed, a statement cannot reach another file through ATTACH.
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    // Filled in before the handler is registered, since the handler works on this very object. The
    // deadline is a fixed point in time, so idle time between statements counts too.
    m_work = WorkBudget{limits, std::chrono::steady_clock::now() + limits.maxTime, 0, false};
    sqlite3_progress_handler(db, kStepsPerCheck, &SqliteConnection::OnProgress, &m_work);
    return adopt(db);
}

sqlite3* SqliteConnection::adopt(sqlite3* db)
{
    // Stored first, so that close() can still release the handle if creating the cache throws.
    m_db = db;
    m_statements = std::make_shared<SqliteStatementCache>(db);
    return m_db;
}

int SqliteConnection::OnProgress(void* context)
{
    auto* budget = static_cast<WorkBudget*>(context);
    // Steps add up over all statements of the connection. With the default limit of 50000000, call
    // 195312 reaches 49999872 and call 195313 reaches 50000128, which is over.
    budget->steps += kStepsPerCheck;
    const bool cancelled = budget->limits.cancel && budget->limits.cancel->load();
    // The flag is not cleared again here, so later statements are interrupted at their next check
    // as well. A nonzero return makes SQLite stop the running statement with SQLITE_INTERRUPT.
    if (cancelled || budget->steps > budget->limits.maxSteps || std::chrono::steady_clock::now() > budget->deadline)
        budget->reached = true;
    return budget->reached ? 1 : 0;
}

void SqliteConnection::close() noexcept
{
    // Statements can hold the cache beyond this object's life, so it is closed explicitly instead
    // of relying on the last reference.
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

void SqliteConnection::exec(const std::string& sql)
{
    if (!m_db)
        throw SqliteError(SQLITE_MISUSE, "The database is not open", "database");
    char* error = nullptr;
    if (const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error); rc != SQLITE_OK) {
        // The text is SQLite's allocation: it is copied, then freed with sqlite3_free. Statements
        // that ran before the failing one keep their effect unless a transaction is rolled back.
        std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw SqliteError(rc, std::move(message), "database");
    }
}

std::int64_t SqliteConnection::lastInsertRowid() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int SqliteConnection::changes() const
{
    // Counts the rows of the latest INSERT, UPDATE or DELETE; other statements leave the number as
    // it was.
    return m_db ? sqlite3_changes(m_db) : 0;
}

int SqliteConnection::errorCode() const
{
    return m_db ? sqlite3_errcode(m_db) : 0;
}

std::string SqliteConnection::errorMessage() const
{
    return m_db ? sqlite3_errmsg(m_db) : std::string("The database is not open");
}

} // namespace sqlite
