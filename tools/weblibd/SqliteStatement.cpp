/*
 * Wraps one prepared statement: values are bound, step moves through the rows, and the column
 * getters read the current one. To use it again, call reset first and bind every value anew.
 * Errors from prepare, bind and step all pass through fail, which adds the connection's message.
 */
#include "tools/weblibd/SqliteStatement.h"

#include <sqlite3.h>

#include <stdexcept>

#include "tools/weblibd/SqliteConnection.h"

namespace weblibd {

namespace {
[[noreturn]] void fail(SqliteConnection& db, const char* what)
{
    throw std::runtime_error(std::string("database ") + what + ": " + sqlite3_errmsg(db.handle()));
}
} // namespace

SqliteStatement::SqliteStatement(SqliteConnection& db, const char* sql) : m_db(db)
{
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        fail(db, "prepare");
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the text may go away after the call. The
    // explicit size is needed because a string_view need not end in a zero byte.
    if (sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
        fail(m_db, "bind");
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK) {
        fail(m_db, "bind");
    }
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index)
{
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK) {
        fail(m_db, "bind");
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<std::int64_t>& value)
{
    return value ? bind(index, *value) : bindNull(index);
}

bool SqliteStatement::step()
{
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // fail does not return, so no return value is needed after it.
    fail(m_db, "step");
}

void SqliteStatement::run()
{
    while (step()) { }
    reset();
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    // sqlite3_reset alone would keep the old values; cleared parameters read as NULL until bound
    // again.
    sqlite3_clear_bindings(m_stmt);
}

std::string SqliteStatement::text(int column) const
{
    // The text is fetched before its byte count, so the count applies to the UTF-8 form. NULL
    // becomes an empty string.
    const unsigned char* value = sqlite3_column_text(m_stmt, column);
    return value ? std::string(reinterpret_cast<const char*>(value), sqlite3_column_bytes(m_stmt, column))
                 : std::string();
}

std::int64_t SqliteStatement::integer(int column) const
{
    // NULL reads as 0 here; isNull tells the two apart.
    return sqlite3_column_int64(m_stmt, column);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

} // namespace weblibd
