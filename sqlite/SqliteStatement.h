#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

class SqliteConnection;
class SqliteStatementCache;

// One prepared statement, finalized (or given back to its cache) on destruction. Values are
// always bound as parameters (1-based, in statement order); columns of a result row are read by
// name or by position (0-based). Failures raise SqliteError with SQLite's code and message.
class SqliteStatement final {
public:
    // Prepares the statement on the connection (which must be open).
    SqliteStatement(sqlite3* db, std::string_view sql);
    SqliteStatement(const SqliteConnection& db, std::string_view sql);
    // The same, lent by the connection's cache and given back (reset, bindings cleared) on
    // destruction.
    SqliteStatement(std::shared_ptr<SqliteStatementCache> cache, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Whether the text held only blanks or a comment: such a statement yields no rows and takes
    // no bindings.
    bool empty() const { return m_stmt == nullptr; }

    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    SqliteStatement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    SqliteStatement& bind(int index, const std::optional<std::string>& text); // absent binds NULL
    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, std::int32_t value) { return bind(index, static_cast<std::int64_t>(value)); }
    SqliteStatement& bind(int index, const std::optional<std::int64_t>& value); // absent binds NULL
    SqliteStatement& bindNull(int index);

    // Steps once: true while a row is available, false after the last.
    bool step();
    // Runs a statement that yields no rows, then resets it for another run.
    void run();
    // Makes the statement ready to run again, with its bindings cleared.
    void reset();

    // Column values of the current row by name. NULL or a missing column reads as absent, or 0.
    std::optional<std::string> text(std::string_view column) const;
    // The text without a copy, valid until the next step; NULL reads as empty.
    std::string_view textView(std::string_view column) const;
    std::int32_t int32(std::string_view column) const;
    std::int64_t int64(std::string_view column) const;
    bool hasColumn(std::string_view column) const { return indexOf(column) >= 0; }

    // Column values of the current row by position. NULL reads as empty, or 0.
    std::string textAt(int column) const;
    std::int64_t int64At(int column) const;
    bool isNullAt(int column) const;

private:
    void prepare(sqlite3* db, std::string_view sql);
    [[noreturn]] void fail(int code, const char* doing) const;
    int indexOf(std::string_view column) const;
    void readColumnNames();

    std::shared_ptr<SqliteStatementCache> m_cache;
    sqlite3_stmt* m_stmt = nullptr;
    // SQLite compiles a statement again after a schema change ("SELECT *" may then name more
    // columns): the names are read again when that count moves.
    int m_reprepared = 0;
    std::vector<std::string> m_columns;
    mutable std::size_t m_nextColumn = 0;
};

} // namespace sqlite
