/*
 * Stores settings as name and value pairs in library_config, passing the table name to shared
 * name/value helpers and, for writes, the message to raise on failure.
 */
#include "database/VellumDB_Config.h"

namespace {
constexpr const char* kTable = "library_config";
}

void VellumDB_Config::CreateTable()
{
    // The primary key allows one row per name.
    CreateTableWithUpgrades(kTable, "CREATE TABLE library_config(name TEXT PRIMARY KEY,value TEXT NOT NULL)",
                            "Failed to create library_config table.");
}

void VellumDB_Config::InsertData(const VellumDB_configtable& record)
{
    InsertNameValue(kTable, record.name, record.value, "Failed to insert data to library_config table.");
}

void VellumDB_Config::UpdateData(const VellumDB_configtable& record)
{
    UpdateNameValue(kTable, record.name, record.value, "Failed to update library_config table.");
}

std::optional<VellumDB_configtable> VellumDB_Config::SelectDataFromName(const std::string& name)
{
    auto value = SelectNameValue(kTable, name);
    // An unknown name gives nullopt, not a record with an empty value.
    if (!value)
        return std::nullopt;
    return VellumDB_configtable{name, std::move(*value)};
}
