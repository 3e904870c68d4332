/*
 * Sends BEGIN IMMEDIATE, COMMIT and ROLLBACK over a shared connection, with m_open recording
 * whether a transaction still has to be ended. Both constructors finish in Begin(), Commit()
 * clears the flag on success and failure alike, and the destructor rolls back only while it is
 * set.
 */
#include "database/VellumDBTransaction.h"

#include <sqlite3.h>

#include "common/QNException.h"
#include "database/VellumDBSession.h"

namespace {

[[noreturn]] void raise(const VellumDBDetail::DatabaseConnection& connection)
{
    throw QNException(QNExceptionName::kDataBase, connection.errorCode(), connection.errorMessage());
}

} // namespace

VellumDBTransaction::VellumDBTransaction(const std::string& path, Durability durability)
    : m_connection(std::make_shared<VellumDBDetail::DatabaseConnection>(path))
{
    sqlite3* db = m_connection->Open();
    // Must run before Begin(): SQLite does not let either setting change inside a transaction.
    if (durability == Durability::Scratch && sqlite3_exec(db, "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY",
                                                          nullptr, nullptr, nullptr) != SQLITE_OK)
        raise(*m_connection);
    Begin();
}

VellumDBTransaction::VellumDBTransaction(VellumDBSession& session) : m_connection(session.connection())
{
    Begin();
}

void VellumDBTransaction::Begin()
{
    if (sqlite3_exec(m_connection->handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        raise(*m_connection);
    // Set only once BEGIN has succeeded, so a failed begin never leads to a ROLLBACK.
    m_open = true;
}

VellumDBTransaction::~VellumDBTransaction()
{
    if (m_open)
        sqlite3_exec(m_connection->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void VellumDBTransaction::Commit()
{
    if (!m_open)
        return;
    if (sqlite3_exec(m_connection->handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Code and message are copied first, because the ROLLBACK below replaces the connection's
        // last error.
        const int code = m_connection->errorCode();
        const std::string reason = m_connection->errorMessage();
        // A commit that failed (busy past the time-out, a full disk) may leave the transaction
        // open: it is rolled back, never left half done.
        if (!sqlite3_get_autocommit(m_connection->handle()))
            sqlite3_exec(m_connection->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        m_open = false;
        throw QNException(QNExceptionName::kDataBase, code, reason);
    }
    m_open = false;
}
