#pragma once
#include <memory>
#include <string>

#include "database/DatabaseConnection.h"

// One open connection to a database file kept for a piece of work that reads and writes it many
// times (a registration): table objects made on the session (VellumDB(VellumDBSession&)) and
// transactions begun on it share the connection, so the file is opened and its schema read once.
// Statements made outside a transaction commit one by one, as on a connection of their own. Hold a
// session only while nothing may replace the file (under the library's run lock): a session keeps
// the file it opened. Belongs to the thread that made it.
class VellumDBSession final {
public:
    // Opens the file, creating an empty one when it is missing. Raises "VellumDataBaseException".
    explicit VellumDBSession(const std::string& path);
    VellumDBSession(const VellumDBSession&) = delete;
    VellumDBSession& operator=(const VellumDBSession&) = delete;

    const std::shared_ptr<VellumDBDetail::DatabaseConnection>& connection() const { return m_connection; }

private:
    std::shared_ptr<VellumDBDetail::DatabaseConnection> m_connection;
};
