#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <memory>

#include "database/DatabaseConnection.h"
#include "database/DatabaseStatement.h"

struct sqlite3;
class VellumDBSession;
class VellumDBTransaction;

// The base of every table class: one SQLite connection bound to one database file. A table
// object lives for one operation (construct on a path, open, work, destroy) and belongs to the
// thread that made it; other threads use their own objects. Statements commit one by one; SQLite's
// file locks with a 600000 ms busy time-out serialise writers of different connections.
// Failures raise QNException "VellumDataBaseException" (code and reason from SQLite, the
// operation's message under "userinfo"). A select of a missing row, table or column yields
// nothing; a select that fails on the database itself (busy past the time-out, damaged, a read
// error) raises without user information, so that it never reads as "no rows".
class VellumDB {
public:
    // The connection is created for the file but not opened.
    explicit VellumDB(std::string path);
    // Works inside the transaction, on its connection (already open; closing leaves it open):
    // what this object writes commits or rolls back with the transaction.
    explicit VellumDB(VellumDBTransaction& transaction);
    // Works on the session's connection (already open; closing leaves it open).
    explicit VellumDB(VellumDBSession& session);
    ~VellumDB();
    VellumDB(const VellumDB&) = delete;
    VellumDB& operator=(const VellumDB&) = delete;

    // Opens the connection, creating an empty file when it is missing. Raises with code 0.
    sqlite3* OpenContents_DB();
    void CloseContents_DB();

    // The schema version: 1 without a db_info table or without its "version" row.
    int GetDBVersion();
    // Whether the schema catalogue lists a table of that name.
    bool TableIsExisting(const std::string& table);
    // Whether a query selecting that column from that table can be prepared.
    bool IsExistColumn(const std::string& table, const std::string& column);
    // The table's row count; 0 when it cannot be counted.
    int GetRowsFromTable(const std::string& table);
    // Repairs a content left half-registered: deletes the library_contents row `contentsId` when
    // library_contents_info has no row of that id. Without an id (0) nothing is checked: only the
    // writer of a row knows it is half-registered, and the newest row may be another
    // registration's. A failing delete raises with SQLite's message and code 0.
    void RestoreDB(std::int32_t contentsId = 0);

    const std::string& path() const { return m_connection->path(); }

    // The current time as the library stores it: UTC "%Y-%m-%d %H:%M:%S".
    static std::string CurrentUTCTime();

protected:
    using Statement = VellumDBDetail::DatabaseStatement;
    using ColumnUpgrade = std::pair<const char*, const char*>; // column name, ALTER TABLE statement

    Statement Prepare(std::string_view sql);
    // Steps a select: true while a row is available; raises when the rows ended on an error of
    // the database rather than on their end.
    bool Next(Statement& query) const;
    sqlite3* handle() const { return m_connection->handle(); }

    // Raises "VellumDataBaseException" with the connection's last error code and message.
    [[noreturn]] void Raise(const std::optional<std::string>& userInfo) const;
    [[noreturn]] static void Raise(int code, const std::string& reason, const std::optional<std::string>& userInfo);

    // Creates the table when missing (raising with the message on failure), then adds each
    // missing column in order; an upgrade that fails is ignored.
    void CreateTableWithUpgrades(const char* table, const char* createSql, const char* failMessage,
                                 std::initializer_list<ColumnUpgrade> upgrades = {},
                                 std::initializer_list<const char*> indexes = {});
    // Runs a change statement built by the caller; raises with the message on failure.
    void ExecuteOrRaise(Statement& statement, const std::optional<std::string>& failMessage);

    // The name/value tables (db_info, library_identity, library_config). The table name is the
    // caller's own; values are written as given (protect them first where needed).
    void InsertNameValue(const char* table, const std::optional<std::string>& name,
                         const std::optional<std::string>& value, const char* failMessage);
    void UpdateNameValue(const char* table, const std::optional<std::string>& name,
                         const std::optional<std::string>& value, const char* failMessage);
    void DeleteNameValue(const char* table, const std::string& name, const char* failMessage);
    // The stored value of the row (itself absent for NULL); nullopt when there is no row.
    std::optional<std::optional<std::string>> SelectNameValue(const char* table, const std::string& name);

    // Whether `column` is one of the table's own columns: only those reach statement text.
    static bool IsColumnOf(std::string_view column, std::span<const std::string_view> columns);
    // A name quoted as an SQL identifier.
    static std::string QuoteName(std::string_view name);

private:
    std::shared_ptr<VellumDBDetail::DatabaseConnection> m_connection;
    bool m_borrowedConnection = false; // a transaction's or a session's: never closed here
};
