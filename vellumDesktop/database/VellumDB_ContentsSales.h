#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "database/VellumDB.h"
#include "database/VellumDB_contentssalestable.h"

// library_contents_sales of the library database: links from contents to store entries.
class VellumDB_ContentsSales final : public VellumDB {
public:
    using VellumDB::VellumDB;

    // Raises "Failed to create library_contents_sales table."
    void CreateTable();
    // Raises "Failed to insert data to library_contents_sales table."
    void InsertData(const VellumDB_contentssalestable& record);
    // Deletes every link of the content. Raises without a message.
    void DeleteData(std::int32_t contentsId);
    // Every row whose column ("id" or "sales_id") equals the value.
    // Every row, in one query (the content views read a whole library at once).
    std::vector<VellumDB_contentssalestable> GetAllData();
    std::vector<VellumDB_contentssalestable> SelectDataByColumn(const std::string& column, const std::string& value);
};
