#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace weblibd {
class SqliteConnection;

// One prepared statement (RAII). Every value is a bound parameter (1-based index).
// step() returns true while a row is available; failures raise std::runtime_error.
class SqliteStatement final {
public:
    SqliteStatement(SqliteConnection& db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bindNull(int index);
    // Binds the value, or NULL when absent.
    SqliteStatement& bind(int index, const std::optional<std::int64_t>& value);

    bool step();
    // Runs a statement that returns no rows.
    void run();
    void reset();

    std::string text(int column) const;
    std::int64_t integer(int column) const;
    bool isNull(int column) const;

private:
    SqliteConnection& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace weblibd
