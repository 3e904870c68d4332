#pragma once
#include <optional>
#include <string>

#include "VellumDB.h"
#include "VellumDB_identitytable.h"

// library_identity of the identity database: the account identity ("lid", "aid", "ac"), every
// value stored protected.
class VellumDB_Identity final : public VellumDB {
public:
    using VellumDB::VellumDB;

    // Raises "Failed to create library_identity table."
    void CreateTable();
    // Raises "Failed to insert data to library_identity table." (also for an absent value)
    void InsertData(const VellumDB_identitytable& record);
    // Raises "Failed to update library_identity table."
    void UpdateData(const VellumDB_identitytable& record);
    // The row of that name with its value read back (absent when it does not decipher).
    std::optional<VellumDB_identitytable> SelectDataFromName(const std::string& name);
};
