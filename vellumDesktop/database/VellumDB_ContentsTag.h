#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/VellumDB.h"
#include "database/VellumDB_contentstagtable.h"

// library_contents_tag of the library database: the one label a content carries.
class VellumDB_ContentsTag final : public VellumDB {
public:
    using VellumDB::VellumDB;

    // Raises "Failed to create library_contents_tag table."
    void CreateTable();
    // Raises "Failed to insert data to library_contents_tag table."
    void InsertData(const VellumDB_contentstagtable& record);
    // Sets label_id of the content record.id. Raises "Failed to update library_contents_tag table."
    void UpdateData(const VellumDB_contentstagtable& record);
    // Deletes every row whose column ("id" or "label_id") equals the value. Raises without a message.
    void DeleteData(const std::string& column, const std::string& value);

    std::optional<VellumDB_contentstagtable> SelectDataByColumn(const std::string& column, const std::string& value);
    // Every matching row; empty for an unknown column.
    // Every row, in one query (the content views read a whole library at once).
    std::vector<VellumDB_contentstagtable> GetAllData();
    std::vector<VellumDB_contentstagtable> SelectDataByColumnToArray(const std::string& column,
                                                                     const std::string& value);

private:
    std::vector<VellumDB_contentstagtable> Select(const std::string& column, const std::string& value, bool firstOnly);
};
