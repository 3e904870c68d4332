/*
 * Runs one SQL statement from preparation to its column values. A constructor either compiles the
 * text itself or borrows a compiled statement from the cache, then records the column names; binds
 * come next, then step() or execute(), then reads by name from the current row. Failures are kept
 * as state rather than thrown: step() returns false both at the end of the rows and on an error,
 * and failed() and failedOnDatabase() tell the two apart.
 */
#include "database/SqliteStatement.h"

#include <sqlite3.h>

#include "database/SqliteStatementCache.h"

namespace VellumDBDetail {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql)
{
    if (!db)
        return;
    if (const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr);
        rc != SQLITE_OK) {
        // The result code is kept here because a later call on the same connection can replace the
        // connection's own last error.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_prepareFailed = true;
        m_errorCode = rc;
        return;
    }
    readColumnNames();
}

SqliteStatement::SqliteStatement(std::shared_ptr<SqliteStatementCache> cache, std::string_view sql)
{
    if (!cache)
        return;
    const SqliteStatementCache::Lease lease = cache->acquire(sql);
    if (!lease.statement) {
        m_prepareFailed = lease.result != SQLITE_OK;
        m_errorCode = lease.result;
        return;
    }
    m_stmt = lease.statement;
    // Set after the lease has succeeded, so the destructor gives back a statement it really
    // borrowed; in every other case it finalizes, which does nothing for a null statement.
    m_cache = std::move(cache);
    readColumnNames();
}

SqliteStatement::~SqliteStatement()
{
    if (m_cache)
        m_cache->release(m_stmt);
    else
        sqlite3_finalize(m_stmt);
}

void SqliteStatement::readColumnNames()
{
    if (!m_stmt) // only blanks or a comment
        return;
    // A borrowed statement may have been recompiled during earlier use, so the present count is
    // the baseline, not zero.
    m_reprepared = sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    const int count = sqlite3_column_count(m_stmt);
    m_columns.clear();
    m_columns.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(m_stmt, i);
        m_columns.emplace_back(name ? name : "");
    }
    m_nextColumn = 0;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<std::string>& text)
{
    if (!text) {
        if (m_stmt)
            sqlite3_bind_null(m_stmt, index);
        return *this;
    }
    return bind(index, std::string_view(*text));
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may be gone before the
    // step. A view whose data pointer is null binds NULL, not empty text.
    if (m_stmt)
        sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value)
{
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

bool SqliteStatement::step()
{
    // A failure is final: later calls return false without touching SQLite. A missing statement
    // counts as a failure too, though its error code may be 0.
    if (!m_stmt || m_failed) {
        m_failed = true;
        return false;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        if (sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_REPREPARE, 0) != m_reprepared)
            readColumnNames();
        return true;
    }
    if (rc != SQLITE_DONE) {
        m_failed = true;
        m_errorCode = rc;
    }
    // The normal end leaves m_failed unset, so another step() would make SQLite run the statement
    // again from the start.
    return false;
}

// The mask reduces an extended code to its primary one: 257 & 0xff is 1, SQLITE_ERROR, hence a
// query the schema cannot run, while SQLITE_BUSY (5) stays 5 and is the database's failure.
bool SqliteStatement::failedOnDatabase() const
{
    if (!m_failed)
        return false;
    // A statement that could not be prepared because the schema lacks what it names (or on a
    // connection that is not open) yields no rows; every other failure is the database's.
    if (!m_stmt)
        return m_prepareFailed && (m_errorCode & 0xff) != SQLITE_ERROR;
    return true;
}

bool SqliteStatement::execute()
{
    while (step()) { }
    return !m_failed;
}

int SqliteStatement::indexOf(std::string_view column) const
{
    // Rows are read column after column, so the one after the last match is tried first.
    const std::size_t count = m_columns.size();
    for (std::size_t n = 0; n < count; ++n) {
        // With three columns and m_nextColumn 2 the order tried is 2, 0, 1. When two columns share
        // a name, the match therefore depends on what was read before.
        const std::size_t i = (m_nextColumn + n) % count;
        if (m_columns[i] == column) {
            m_nextColumn = i + 1 < count ? i + 1 : 0;
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string_view SqliteStatement::textView(std::string_view column) const
{
    const int i = indexOf(column);
    if (i < 0)
        return {};
    // The text is fetched before its length, because the conversion to UTF-8 can change the byte
    // count.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return data ? std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, i)))
                : std::string_view();
}

std::optional<std::string> SqliteStatement::text(std::string_view column) const
{
    const int i = indexOf(column);
    // The type is asked first: it is no longer defined once sqlite3_column_text has converted the
    // value. Empty text stays distinct from NULL here, unlike in textView().
    if (i < 0 || sqlite3_column_type(m_stmt, i) == SQLITE_NULL)
        return std::nullopt;
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    const int size = sqlite3_column_bytes(m_stmt, i);
    return std::string(data ? data : "", static_cast<std::size_t>(size));
}

std::int32_t SqliteStatement::int32(std::string_view column) const
{
    const int i = indexOf(column);
    // A stored integer beyond 32 bits is cut to its lower 32 bits; int64() reads it whole.
    return i < 0 ? 0 : sqlite3_column_int(m_stmt, i);
}

std::int64_t SqliteStatement::int64(std::string_view column) const
{
    const int i = indexOf(column);
    return i < 0 ? 0 : sqlite3_column_int64(m_stmt, i);
}

} // namespace VellumDBDetail
