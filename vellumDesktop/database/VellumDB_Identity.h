#pragma once
#include <optional>
#include <string>
#include <vector>

#include "database/VellumDB.h"
#include "database/VellumDB_identitytable.h"

class VellumDBCipher;

// library_identity of the identity database: the account identity ("lid", "aid", "ac"). Every
// value is stored protected under this installation's own key (InstallationKey), never under the
// distribution's key that the library database uses: the identity stays on this computer.
class VellumDB_Identity final : public VellumDB {
public:
    using VellumDB::VellumDB;

    // Raises "Failed to create library_identity table."
    void CreateTable();
    // Raises "Failed to insert data to library_identity table." (also for an absent value)
    void InsertData(const VellumDB_identitytable& record);
    // Raises "Failed to update library_identity table."
    void UpdateData(const VellumDB_identitytable& record);
    // Inserts the row, or updates it when it exists.
    void SaveData(const VellumDB_identitytable& record);
    // Raises "Failed to delete data from library_identity table."; a missing row is no error.
    void DeleteData(const std::string& name);
    // The row of that name with its value read back (absent when it does not decipher).
    std::optional<VellumDB_identitytable> SelectDataFromName(const std::string& name);

    // What ReencipherValues found.
    struct KeyChange {
        std::vector<std::string> reenciphered; // names now under this installation's key
        std::vector<std::string> unreadable; // names that neither key opens
    };
    // Re-enciphers under this installation's key every value that `oldKey` opens (the at-rest key
    // of earlier versions); the stored form stays the same, only the key changes. Values that
    // neither key opens come from another installation and are listed, not touched.
    KeyChange ReencipherValues(VellumDBCipher& oldKey);
};
