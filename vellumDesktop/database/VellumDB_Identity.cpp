#include "VellumDB_Identity.h"

#include "VellumDBCipher.h"

namespace {
constexpr const char* kTable = "library_identity";
}

void VellumDB_Identity::CreateTable()
{
    CreateTableWithUpgrades(kTable, "CREATE TABLE library_identity(name TEXT PRIMARY KEY,value TEXT NOT NULL)",
                            "Failed to create library_identity table.");
}

void VellumDB_Identity::InsertData(const VellumDB_identitytable& record)
{
    VellumDBCipher cipher;
    InsertNameValue(kTable, record.name, cipher.Encrypt(record.value), "Failed to insert data to library_identity table.");
}

void VellumDB_Identity::UpdateData(const VellumDB_identitytable& record)
{
    VellumDBCipher cipher;
    UpdateNameValue(kTable, record.name, cipher.Encrypt(record.value), "Failed to update library_identity table.");
}

std::optional<VellumDB_identitytable> VellumDB_Identity::SelectDataFromName(const std::string& name)
{
    auto value = SelectNameValue(kTable, name);
    if (!value)
        return std::nullopt;
    VellumDBCipher cipher;
    return VellumDB_identitytable{name, cipher.Decrypt(*value)};
}
