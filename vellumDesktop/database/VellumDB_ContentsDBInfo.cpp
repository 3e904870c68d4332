/*
 * Keeps name and value pairs in db_info and encrypts the value of one name on its way in. Inserts
 * and updates both pass through stored(), and SelectDataFromName applies the same name test before
 * decrypting, so callers handle plain values throughout.
 */
#include "database/VellumDB_ContentsDBInfo.h"

#include "database/VellumDBCipher.h"

namespace {

constexpr const char* kTable = "db_info";

bool isProtected(const std::optional<std::string>& name)
{
    // Writing and reading must agree on this test. Adding a name here would make rows already
    // stored plainly go through Decrypt when read. An absent name counts as unprotected.
    return name && *name == "aid";
}

std::optional<std::string> stored(const VellumDB_contentsdbinfotable& record)
{
    if (!isProtected(record.name))
        return record.value;
    VellumDBCipher cipher;
    return cipher.Encrypt(record.value);
}

} // namespace

void VellumDB_ContentsDBInfo::CreateTable()
{
    CreateTableWithUpgrades(kTable, "CREATE TABLE db_info(name TEXT PRIMARY KEY,value TEXT)",
                            "Failed to create db_info table.");
}

void VellumDB_ContentsDBInfo::InsertData(const VellumDB_contentsdbinfotable& record)
{
    InsertNameValue(kTable, record.name, stored(record), "Failed to insert data to db_info table.");
}

void VellumDB_ContentsDBInfo::UpdateData(const VellumDB_contentsdbinfotable& record)
{
    UpdateNameValue(kTable, record.name, stored(record), "Failed to update db_info table.");
}

void VellumDB_ContentsDBInfo::DeleteData(const std::string& name)
{
    DeleteNameValue(kTable, name, "Failed to delete column in db_info table.");
}

std::optional<VellumDB_contentsdbinfotable> VellumDB_ContentsDBInfo::SelectDataFromName(const std::string& name)
{
    auto value = SelectNameValue(kTable, name);
    if (!value)
        return std::nullopt;
    if (isProtected(name)) {
        VellumDBCipher cipher;
        *value = cipher.Decrypt(*value);
    }
    return VellumDB_contentsdbinfotable{name, std::move(*value)};
}
