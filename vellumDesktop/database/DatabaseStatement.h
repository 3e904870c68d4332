#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sqlite/SqliteError.h"
#include "sqlite/SqliteStatement.h"

struct sqlite3;

namespace sqlite {
class SqliteStatementCache;
}

namespace VellumDBDetail {

// A statement of the library's databases. The table classes decide per statement what a failure
// means (a missing table reads as no rows, a failed upgrade is ignored, a failed write raises with
// the operation's message), so SQLite's errors are kept here as a state to test rather than
// thrown. Values are bound as parameters (1-based); columns are read by name.
class DatabaseStatement final {
public:
    // Prepares the statement; ok() tells whether that succeeded (the reason is the connection's
    // last error). A connection that is not open yields a statement with no rows.
    DatabaseStatement(sqlite3* db, std::string_view sql);
    // The same, lent by the connection's cache and given back (reset, bindings cleared) on
    // destruction.
    DatabaseStatement(std::shared_ptr<sqlite::SqliteStatementCache> cache, std::string_view sql);
    DatabaseStatement(const DatabaseStatement&) = delete;
    DatabaseStatement& operator=(const DatabaseStatement&) = delete;

    bool ok() const { return m_statement && !m_statement->empty(); }

    // Binding fails only on a programming error (index out of range); the step then fails too.
    template <typename Value>
    DatabaseStatement& bind(int index, const Value& value)
    {
        if (ok() && !m_failed) {
            try {
                m_statement->bind(index, value);
            } catch (const sqlite::SqliteError& error) {
                failWith(error);
            }
        }
        return *this;
    }

    // Steps once: true while a row is available. A failure ends the rows; failed() then tells.
    bool step();
    // Runs a statement that yields no rows; false on failure.
    bool execute();
    bool failed() const { return m_failed; }
    // Whether the rows ended on an error of the database itself (busy, locked, damaged, out of
    // memory, a failed read) rather than on a query this schema cannot run (a missing table or
    // column): the first must not read as "no rows".
    bool failedOnDatabase() const;
    // SQLite's result code of the failure (0 when none).
    int errorCode() const { return m_errorCode; }

    // Column values of the current row. NULL or a missing column reads as absent, or 0.
    std::optional<std::string> text(std::string_view column) const;
    // The text without a copy, valid until the next step; NULL reads as empty.
    std::string_view textView(std::string_view column) const;
    std::int32_t int32(std::string_view column) const;
    std::int64_t int64(std::string_view column) const;
    bool hasColumn(std::string_view column) const { return m_statement && m_statement->hasColumn(column); }

private:
    template <typename Source>
    void prepare(Source&& source, std::string_view sql);
    void failWith(const sqlite::SqliteError& error);

    std::optional<sqlite::SqliteStatement> m_statement;
    bool m_failed = false;
    bool m_prepareFailed = false;
    int m_errorCode = 0;
};

} // namespace VellumDBDetail
