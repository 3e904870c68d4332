/*
 * Wraps one prepared statement, either owned outright or borrowed from a connection's cache. The
 * usual course is to bind parameters, call step() until it returns false while reading columns by
 * name or position, then reset() for another use. Column names are read once after preparing and
 * again when SQLite recompiles the statement. Failures raise SqliteError with the connection's
 * message.
 */
#include "sqlite/SqliteStatement.h"

#include <sqlite3.h>

#include "sqlite/SqliteConnection.h"
#include "sqlite/SqliteError.h"
#include "sqlite/SqliteStatementCache.h"

namespace sqlite {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql)
{
    prepare(db, sql);
}

SqliteStatement::SqliteStatement(const SqliteConnection& db, std::string_view sql)
{
    prepare(db.handle(), sql);
}

SqliteStatement::SqliteStatement(std::shared_ptr<SqliteStatementCache> cache, std::string_view sql)
{
    if (!cache)
        throw SqliteError(SQLITE_MISUSE, "The database is not open", "database prepare");
    const SqliteStatementCache::Lease lease = cache->acquire(sql);
    if (lease.result != SQLITE_OK)
        SqliteError::Raise(cache->connection(), lease.result, "database prepare");
    m_stmt = lease.statement;
    // m_cache records who ends the statement: when it is set the destructor gives the statement
    // back, otherwise the destructor finalizes it.
    if (lease.kept)
        m_cache = std::move(cache);
    readColumnNames();
}

void SqliteStatement::prepare(sqlite3* db, std::string_view sql)
{
    if (!db)
        throw SqliteError(SQLITE_MISUSE, "The database is not open", "database prepare");
    // The length is passed, so the text needs no terminator. Only the first statement in it is
    // compiled. Text holding just white space or comments succeeds with a null statement, for
    // which bind, step and reset do nothing.
    if (const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr);
        rc != SQLITE_OK) {
        // A destructor does not run for an object whose constructor throws, so the cleanup happens
        // here.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        SqliteError::Raise(db, rc, "database prepare");
    }
    readColumnNames();
}

SqliteStatement::~SqliteStatement()
{
    if (m_cache)
        m_cache->release(m_stmt);
    else
        sqlite3_finalize(m_stmt);
}

void SqliteStatement::fail(int code, const char* doing) const
{
    SqliteError::Raise(sqlite3_db_handle(m_stmt), code, doing);
}

void SqliteStatement::readColumnNames()
{
    if (!m_stmt)
        return;
    // The counter covers the statement's whole life and may already be above zero for a cached
    // one, so its present value becomes the mark that step() compares with.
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

// Parameter indexes start at 1. SQLITE_TRANSIENT makes SQLite copy the text, so the caller's
// buffer may go right after the call.
SqliteStatement& SqliteStatement::bind(int index, std::string_view text)
{
    if (m_stmt) {
        if (const int rc = sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            rc != SQLITE_OK)
            fail(rc, "database bind");
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<std::string>& text)
{
    // An absent value becomes SQL NULL, while an empty string stays text. The explicit view
    // selects the text overload.
    return text ? bind(index, std::string_view(*text)) : bindNull(index);
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value)
{
    if (m_stmt) {
        if (const int rc = sqlite3_bind_int64(m_stmt, index, value); rc != SQLITE_OK)
            fail(rc, "database bind");
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<std::int64_t>& value)
{
    return value ? bind(index, *value) : bindNull(index);
}

SqliteStatement& SqliteStatement::bindNull(int index)
{
    if (m_stmt) {
        if (const int rc = sqlite3_bind_null(m_stmt, index); rc != SQLITE_OK)
            fail(rc, "database bind");
    }
    return *this;
}

bool SqliteStatement::step()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        // A schema change makes SQLite recompile the statement during a step, and a SELECT * may
        // then have other columns.
        if (sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_REPREPARE, 0) != m_reprepared)
            readColumnNames();
        return true;
    }
    if (rc == SQLITE_DONE)
        return false;
    fail(rc, "database step");
}

// Discards the rows and leaves the statement ready for new bindings.
void SqliteStatement::run()
{
    while (step()) { }
    reset();
}

void SqliteStatement::reset()
{
    if (!m_stmt)
        return;
    // The result is ignored because it repeats the error of the last step. Resetting keeps the
    // bindings, so they are cleared separately; a parameter not bound again is NULL.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::indexOf(std::string_view column) const
{
    // Rows are read column after column, so the one after the last match is tried first.
    const std::size_t count = m_columns.size();
    // With columns id, name, size, finding name sets the start to 2, so size matches at once and
    // the start wraps to 0. Names must be distinct in a query, since a repeated one is matched
    // from wherever the last lookup ended.
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t i = (m_nextColumn + n) % count;
        if (m_columns[i] == column) {
            m_nextColumn = i + 1 < count ? i + 1 : 0;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The view points into SQLite's memory and is valid until the next step, reset or conversion of
// that column. A missing column and NULL both give an empty view.
std::string_view SqliteStatement::textView(std::string_view column) const
{
    const int i = indexOf(column);
    if (i < 0)
        return {};
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return data ? std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, i)))
                : std::string_view();
}

std::optional<std::string> SqliteStatement::text(std::string_view column) const
{
    const int i = indexOf(column);
    // The type is asked before the text is fetched, because a conversion leaves it undefined.
    if (i < 0 || sqlite3_column_type(m_stmt, i) == SQLITE_NULL)
        return std::nullopt;
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    const int size = sqlite3_column_bytes(m_stmt, i);
    return std::string(data ? data : "", static_cast<std::size_t>(size));
}

// A missing column and NULL both read as 0; a value beyond 32 bits keeps its low 32 bits, so
// int64() suits large numbers.
std::int32_t SqliteStatement::int32(std::string_view column) const
{
    const int i = indexOf(column);
    return i < 0 ? 0 : sqlite3_column_int(m_stmt, i);
}

std::int64_t SqliteStatement::int64(std::string_view column) const
{
    const int i = indexOf(column);
    return i < 0 ? 0 : sqlite3_column_int64(m_stmt, i);
}

// Positions start at 0, unlike parameter indexes. NULL gives an empty string; isNullAt() tells the
// two apart.
std::string SqliteStatement::textAt(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

std::int64_t SqliteStatement::int64At(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

// Ask this before reading the column as another type, since SQLite does not define the type after
// a conversion.
bool SqliteStatement::isNullAt(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

} // namespace sqlite
