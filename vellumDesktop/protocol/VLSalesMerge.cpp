/*
 * Writes a sales record from the server over the local row with the same ID, or inserts it when
 * there is none.
 */
#include "protocol/VLSalesMerge.h"

#include "protocol/SalesIconFiles.h"
#include "protocol/VLFormEncoding.h"
#include "database/VellumDB_Sales.h"

std::int32_t VLMergeSalesRecord(VellumDB_Sales& table, const VLEntitySales& record)
{
    const std::string idText = record.SalesID.value_or(std::string());
    const auto id = static_cast<std::int32_t>(VLFormEncoding::leadingInteger(idText));
    auto row = table.SelectDataByColumn("sales_id", std::to_string(id));
    const bool exists = row.has_value();
    // Starting from the stored row keeps the columns that are not assigned below.
    VellumDB_salestable value = row.value_or(VellumDB_salestable{});
    value.sales_id = id;
    value.sales_title = record.Title.value_or(std::string());
    value.type = static_cast<std::int32_t>(VLFormEncoding::leadingInteger(record.Type.value_or(std::string())));
    value.sales_url = record.SalesURL.value_or(std::string());
    value.icon_url = record.IconURL.value_or(std::string());
    // Must follow the assignment of icon_url, which it dereferences.
    value.icon_name = SalesIconFiles::IconName(id, *value.icon_url);
    // The flag was taken before value was filled, so it still tells whether the row was in the
    // table.
    if (exists)
        table.UpdateData(value);
    else
        table.InsertData(value);
    return id;
}
