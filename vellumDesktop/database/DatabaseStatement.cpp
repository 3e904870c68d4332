/*
 * Wraps a prepared SQLite statement so that its errors become state. Both constructors go through
 * prepare, which records a failure without throwing; the first step then sets m_failed, and from
 * there on step returns false without running anything. The column readers give empty values when
 * no statement was made.
 */
#include "database/DatabaseStatement.h"

#include <sqlite3.h>

#include "sqlite/SqliteError.h"
#include "sqlite/SqliteStatementCache.h"

namespace VellumDBDetail {

DatabaseStatement::DatabaseStatement(sqlite3* db, std::string_view sql)
{
    // A null handle leaves m_prepareFailed unset, which is how failedOnDatabase tells a closed
    // connection from a failed prepare.
    if (db)
        prepare(db, sql);
}

DatabaseStatement::DatabaseStatement(std::shared_ptr<sqlite::SqliteStatementCache> cache, std::string_view sql)
{
    if (cache)
        prepare(std::move(cache), sql);
}

template <typename Source>
void DatabaseStatement::prepare(Source&& source, std::string_view sql)
{
    try {
        m_statement.emplace(std::forward<Source>(source), sql);
    } catch (const sqlite::SqliteError& error) {
        m_prepareFailed = true;
        m_errorCode = error.code();
    }
}

void DatabaseStatement::failWith(const sqlite::SqliteError& error)
{
    m_failed = true;
    m_errorCode = error.code();
}

bool DatabaseStatement::step()
{
    if (!ok() || m_failed) {
        m_failed = true;
        return false;
    }
    try {
        return m_statement->step();
    } catch (const sqlite::SqliteError& error) {
        failWith(error);
        return false;
    }
}

bool DatabaseStatement::execute()
{
    // step returns false both after the last row and on an error, so m_failed decides the result.
    while (step()) { }
    return !m_failed;
}

// Stays false after a failed prepare until step has been called. The mask drops the extended part
// of the code: 517 (SQLITE_BUSY_SNAPSHOT) becomes 5 (SQLITE_BUSY) and counts as the database's
// failure, while 1 (SQLITE_ERROR) from prepare does not.
bool DatabaseStatement::failedOnDatabase() const
{
    if (!m_failed)
        return false;
    // A statement that could not be prepared because the schema lacks what it names (or on a
    // connection that is not open) yields no rows; every other failure is the database's.
    if (!ok())
        return m_prepareFailed && (m_errorCode & 0xff) != SQLITE_ERROR;
    return true;
}

std::optional<std::string> DatabaseStatement::text(std::string_view column) const
{
    return m_statement ? m_statement->text(column) : std::nullopt;
}

std::string_view DatabaseStatement::textView(std::string_view column) const
{
    return m_statement ? m_statement->textView(column) : std::string_view();
}

std::int32_t DatabaseStatement::int32(std::string_view column) const
{
    return m_statement ? m_statement->int32(column) : 0;
}

std::int64_t DatabaseStatement::int64(std::string_view column) const
{
    return m_statement ? m_statement->int64(column) : 0;
}

} // namespace VellumDBDetail
