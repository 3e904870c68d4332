/*
 * Keeps one open connection for reuse across operations, and replaces it once the path no longer
 * leads to the file it opened.
 */
#include "database/VellumDBSession.h"

#include <sqlite3.h>
#include <sys/stat.h>

VellumDBSession::VellumDBSession(const std::string& path)
    : m_connection(std::make_shared<VellumDBDetail::DatabaseConnection>(path))
{
    // Opening comes before stat because it may create the file.
    m_connection->Open();
    struct stat file { };
    if (::stat(path.c_str(), &file) == 0) {
        m_device = file.st_dev;
        m_inode = file.st_ino;
    }
}

bool VellumDBSession::IsOpenOn(const std::string& path) const
{
    // While the session holds the file open its inode cannot be reused, so a match is the file.
    struct stat file { };
    return m_inode != 0 && path == m_connection->path() && ::stat(path.c_str(), &file) == 0 &&
           file.st_dev == m_device && file.st_ino == m_inode;
}

std::unique_ptr<VellumDBSession> VellumDBSession::OnFile(std::unique_ptr<VellumDBSession> kept, const std::string& path)
{
    if (kept && kept->IsOpenOn(path)) {
        // The time-out may have been changed since this connection was opened.
        sqlite3_busy_timeout(kept->m_connection->handle(), VellumDBDetail::DatabaseConnection::BusyTimeout());
        return kept;
    }
    // The old session is let go before the new one opens.
    kept.reset();
    return std::make_unique<VellumDBSession>(path);
}
