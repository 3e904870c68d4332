#pragma once
#include <stdexcept>
#include <string>

struct sqlite3;

namespace sqlite {

// The one failure this library raises: SQLite's result code and message, with what was being done
// ("database step: UNIQUE constraint failed: account.user_id").
class SqliteError final : public std::runtime_error {
public:
    SqliteError(int code, std::string message, const std::string& doing);

    // SQLite's result code (SQLITE_BUSY, SQLITE_CONSTRAINT, ...), as the failing call returned it.
    int code() const noexcept { return m_code; }
    // SQLite's own message, without what was being done.
    const std::string& message() const noexcept { return m_message; }

    // Raises with the code and the connection's last message (a note when there is no connection).
    [[noreturn]] static void Raise(sqlite3* db, int code, const std::string& doing);

private:
    int m_code;
    std::string m_message;
};

} // namespace sqlite
