#pragma once
#include <optional>
#include <string>

// Helpers that open a database, read or copy one thing and close it again. Safe from any thread:
// every call uses its own connections.
class VellumDBUtil final {
public:
    // The account identity, filled by GetIdentityDBData; a missing row leaves its field absent.
    std::optional<std::string> libraryId; // "lid"
    std::optional<std::string> userId; // "aid"
    std::optional<std::string> accessCode; // "ac", or the keyring (IdentityAccessCode)

    // Reads "lid", "aid" and "ac" from the identity database of the library (or at `path`).
    // Raises only when the database cannot be opened.
    void GetIdentityDBData();
    void GetIdentityDBData(const std::string& identityDBPath);

    // The "LastSyncDate" of the library database (or of the one at `path`); nothing before the
    // first synchronisation. Raises only when the database cannot be opened.
    static std::optional<std::string> GetDBInfoTableData_LastSyncDate();
    static std::optional<std::string> GetDBInfoTableData_LastSyncDate(const std::string& libraryDBPath);

    // Copies a whole database, which other connections may be using, through SQLite's online
    // backup: the copy is one consistent snapshot. The destination is created or overwritten.
    // Raises "VellumDataBaseException" ("Failed to copy the database.") when the source cannot be
    // read or the destination cannot be written. Also the way to put a finished working copy in
    // place of a live database: other connections then see the new content, never a torn file.
    static void CopyDatabase(const std::string& sourcePath, const std::string& destinationPath);
};
