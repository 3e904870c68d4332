/*
 * Builds the exception from a result code, a message and what was being done.
 */
#include "sqlite/SqliteError.h"

#include <sqlite3.h>

namespace sqlite {

// The base class is built first, so the message is moved only after its last use.
SqliteError::SqliteError(int code, std::string message, const std::string& doing)
    : std::runtime_error(doing + ": " + message), m_code(code), m_message(std::move(message))
{ }

void SqliteError::Raise(sqlite3* db, int code, const std::string& doing)
{
    throw SqliteError(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code), doing);
}

} // namespace sqlite
