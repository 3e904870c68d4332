#pragma once
#include <optional>
#include <string>
#include <vector>

#include "database/RegistrationRows.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseStatement.h"

// A library database fetched from cloud storage. It was written by another computer, or by
// anyone who could write the storage object, so it is only ever read, through a connection
// opened with OpenUntrusted (read-only, defensive, no triggers or views, bounded work), and is
// checked before anything is read from it. Belongs to the thread that made it.
class VellumDB_CloudCopy final {
public:
    explicit VellumDB_CloudCopy(std::string path, VellumDBDetail::DatabaseConnection::WorkLimits limits = {});
    VellumDB_CloudCopy(const VellumDB_CloudCopy&) = delete;
    VellumDB_CloudCopy& operator=(const VellumDB_CloudCopy&) = delete;

    // Checks the file. False when it is no SQLite database or has no library_contents table: it
    // is then no library database, and nothing is read from it. Raises "VellumDataBaseException"
    // when it is one but damaged (quick_check), holds triggers, views or virtual tables,
    // computes columns of the library's tables (generated columns), or the check needs more
    // work than the limits allow.
    bool IsLibraryDatabase();
    // Reads what registration needs (RegistrationRows) in one pass per table. Raises
    // "VellumDataBaseException" when a read fails or the limits are spent, "QNCancel" when the
    // limits' cancel flag stopped it: never a partial result.
    RegistrationRows ReadRegistrationRows();

    static constexpr const char* kRefusalNote = "The cloud copy of the library database was not used.";

private:
    using Statement = VellumDBDetail::DatabaseStatement;

    Statement Query(const std::string& sql);
    // Raises for a statement that failed (SQLite's reason, or that the work limits were spent).
    void RaiseIfFailed(const Statement& statement);
    [[noreturn]] void Refuse(int code, const std::string& reason) const;
    bool HasTable(const std::string& table) const;
    int Version();

    VellumDBDetail::DatabaseConnection m_connection;
    VellumDBDetail::DatabaseConnection::WorkLimits m_limits;
    std::vector<std::string> m_tables;
};
