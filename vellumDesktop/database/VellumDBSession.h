#pragma once
#include <memory>
#include <string>
#include <sys/types.h>

#include "database/DatabaseConnection.h"

// One open connection to a database file kept for work that reads and writes it many times
// (registrations): table objects made on the session (VellumDB(VellumDBSession&)) and transactions
// begun on it share the connection, so the file is opened, its schema read and its statements
// prepared once. Statements made outside a transaction commit one by one, as on a connection of
// their own. A session keeps the file it opened even when another file is renamed onto its path:
// use it only while nothing may replace the file (under the library's run lock), and ask
// IsOpenOn before taking it up again later. Used by one thread at a time.
class VellumDBSession final {
public:
    // Opens the file, creating an empty one when it is missing. Raises "VellumDataBaseException".
    explicit VellumDBSession(const std::string& path);
    VellumDBSession(const VellumDBSession&) = delete;
    VellumDBSession& operator=(const VellumDBSession&) = delete;

    // Whether `path` still names the very file this session opened (same path, device and inode).
    bool IsOpenOn(const std::string& path) const;
    // `kept` when it is still open on `path` (waiting on a busy file for the time-out connections
    // opened now get), otherwise a new session on `path`.
    static std::unique_ptr<VellumDBSession> OnFile(std::unique_ptr<VellumDBSession> kept, const std::string& path);

    const std::shared_ptr<VellumDBDetail::DatabaseConnection>& connection() const { return m_connection; }

private:
    std::shared_ptr<VellumDBDetail::DatabaseConnection> m_connection;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
