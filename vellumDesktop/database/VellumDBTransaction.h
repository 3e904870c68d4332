#pragma once
#include <memory>
#include <string>

#include "database/DatabaseConnection.h"

class VellumDBSession;

// One write transaction on a database file, for a change of several rows that must land whole:
// table objects made on the transaction (VellumDB(VellumDBTransaction&)) share its connection,
// and their statements commit together in Commit(). Until then nothing is visible to other
// connections; a transaction that is destroyed uncommitted (an error on the way) rolls back, and
// one cut off by a crash or a kill is rolled back by SQLite when the file is next opened. Begins
// at construction and takes the write lock at once, so other writers wait their busy time-out
// while readers go on. Belongs to the thread that made it.
class VellumDBTransaction final {
public:
    // How commits reach the disk. Scratch is for a private file that a crash makes worthless
    // anyway (a working copy that is swapped in as a whole later): its commits neither wait for
    // the disk nor keep a journal file.
    enum class Durability { Durable, Scratch };

    // Opens the file and begins. Raises "VellumDataBaseException".
    explicit VellumDBTransaction(const std::string& path, Durability durability = Durability::Durable);
    // Begins on the session's connection, durable; the connection stays open after the end.
    explicit VellumDBTransaction(VellumDBSession& session);
    ~VellumDBTransaction();
    VellumDBTransaction(const VellumDBTransaction&) = delete;
    VellumDBTransaction& operator=(const VellumDBTransaction&) = delete;

    // Makes every change of the transaction durable at once. Raises "VellumDataBaseException";
    // the changes are then rolled back.
    void Commit();

    const std::shared_ptr<VellumDBDetail::DatabaseConnection>& connection() const { return m_connection; }

private:
    void Begin();

    std::shared_ptr<VellumDBDetail::DatabaseConnection> m_connection;
    bool m_open = false;
};
