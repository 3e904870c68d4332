#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace VellumDBDetail {

class SqliteStatementCache;

// One prepared statement, finalized on destruction. Values are always bound as parameters
// (1-based, in statement order); columns of a result row are read by name.
class SqliteStatement final {
public:
    // Prepares the statement; ok() tells whether that succeeded (the reason is the
    // connection's last error).
    SqliteStatement(sqlite3* db, std::string_view sql);
    // The same, lent by the connection's cache and given back (reset, bindings cleared) on
    // destruction.
    SqliteStatement(std::shared_ptr<SqliteStatementCache> cache, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool ok() const { return m_stmt != nullptr; }

    // Binding fails only on a programming error (index out of range); the step then fails too.
    SqliteStatement& bind(int index, const std::optional<std::string>& text); // absent binds NULL
    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    SqliteStatement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, std::int32_t value) { return bind(index, static_cast<std::int64_t>(value)); }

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
    bool hasColumn(std::string_view column) const { return indexOf(column) >= 0; }

private:
    int indexOf(std::string_view column) const;
    void readColumnNames();

    std::shared_ptr<SqliteStatementCache> m_cache;
    sqlite3_stmt* m_stmt = nullptr;
    // SQLite compiles a statement again after a schema change ("SELECT *" may then name more
    // columns): the names are read again when that count moves.
    int m_reprepared = 0;
    std::vector<std::string> m_columns;
    mutable std::size_t m_nextColumn = 0;
    bool m_failed = false;
    bool m_prepareFailed = false;
    int m_errorCode = 0;
};

} // namespace VellumDBDetail
