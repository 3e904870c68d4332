#pragma once
#include <optional>
#include <string>

#include "database/VellumDB.h"
#include "database/VellumDB_contentsdbinfotable.h"

// db_info of the library database: facts about the database itself ("version", "aid",
// "LastSyncDate"). The value of "aid" is stored protected.
class VellumDB_ContentsDBInfo final : public VellumDB {
public:
    using VellumDB::VellumDB;

    // Raises "Failed to create db_info table."
    void CreateTable();
    // Raises "Failed to insert data to db_info table."
    void InsertData(const VellumDB_contentsdbinfotable& record);
    // Sets the value of the row record.name; a missing name changes nothing.
    // Raises "Failed to update db_info table."
    void UpdateData(const VellumDB_contentsdbinfotable& record);
    // Raises "Failed to delete column in db_info table."
    void DeleteData(const std::string& name);
    // The row of that name with its value as it was written; nothing when there is no row.
    std::optional<VellumDB_contentsdbinfotable> SelectDataFromName(const std::string& name);
};
