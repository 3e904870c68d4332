#pragma once
#include <optional>
#include <string>
#include <vector>

#include "database/VellumDB.h"
#include "database/VellumDB_salestable.h"

// library_sales of the library database: the stores contents came from.
class VellumDB_Sales final : public VellumDB {
public:
    using VellumDB::VellumDB;

    // Raises "Failed to create library_sales table."
    void CreateTable();
    // Inserts under the record's own sales_id. Raises "Failed to insert data to library_sales table."
    void InsertData(const VellumDB_salestable& record);
    // Raises "Failed to update library_sales table."
    void UpdateData(const VellumDB_salestable& record);

    std::optional<VellumDB_salestable> SelectDataByColumn(const std::string& column, const std::string& value);
    int GetAllData(std::vector<VellumDB_salestable>& list);

private:
    int Select(std::vector<VellumDB_salestable>& list, const std::string& where,
               const std::optional<std::string>& value, bool firstOnly);
};
