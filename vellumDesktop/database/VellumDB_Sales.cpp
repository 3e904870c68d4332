/*
 * Stores and looks up store entries in the library_sales table. InsertData and UpdateData bind a
 * record's fields to a fixed statement and raise on failure; both lookups share Select, which
 * turns rows into records and appends them to a list.
 */
#include "database/VellumDB_Sales.h"

#include <string_view>

namespace {
// The names SelectDataByColumn accepts; others yield no result and no query.
constexpr std::string_view kColumns[] = {"sales_id", "sales_url", "sales_title", "icon_name", "icon_url", "type"};
}

void VellumDB_Sales::CreateTable()
{
    CreateTableWithUpgrades("library_sales",
                            "CREATE TABLE library_sales(sales_id INTEGER PRIMARY KEY AUTOINCREMENT,sales_url TEXT,"
                            "sales_title TEXT,icon_name TEXT,icon_url TEXT,type INTEGER)",
                            "Failed to create library_sales table.");
}

void VellumDB_Sales::InsertData(const VellumDB_salestable& record)
{
    Statement insert = Prepare(
        "INSERT INTO library_sales(sales_id,sales_title,sales_url,icon_name,icon_url,type) VALUES(?,?,?,?,?,?)");
    // sales_id is bound explicitly, so AUTOINCREMENT does not choose a number: a record left at 0
    // is stored under 0, and a second one with the same id breaks the primary key. Title comes
    // before URL here, unlike in the table.
    insert.bind(1, record.sales_id)
        .bind(2, record.sales_title)
        .bind(3, record.sales_url)
        .bind(4, record.icon_name)
        .bind(5, record.icon_url)
        .bind(6, record.type);
    ExecuteOrRaise(insert, std::string("Failed to insert data to library_sales table."));
}

void VellumDB_Sales::UpdateData(const VellumDB_salestable& record)
{
    Statement update =
        Prepare("UPDATE library_sales SET sales_title=?,sales_url=?,icon_name=?,icon_url=?,type=? WHERE sales_id=?");
    update.bind(1, record.sales_title)
        .bind(2, record.sales_url)
        .bind(3, record.icon_name)
        .bind(4, record.icon_url)
        .bind(5, record.type)
        .bind(6, record.sales_id);
    ExecuteOrRaise(update, std::string("Failed to update library_sales table."));
}

int VellumDB_Sales::Select(std::vector<VellumDB_salestable>& list, const std::string& where,
                           const std::optional<std::string>& value, bool firstOnly)
{
    Statement query = Prepare("SELECT * FROM library_sales" + where);
    if (value)
        query.bind(1, *value);
    int count = 0;
    while (Next(query)) {
        // The values must follow the field order of VellumDB_salestable. The four strings share
        // one type, so a swapped pair would still compile. Reading by column name makes the order
        // of SELECT * irrelevant.
        list.push_back({query.int32("sales_id"), query.text("sales_title"), query.text("sales_url"),
                        query.text("icon_name"), query.text("icon_url"), query.int32("type")});
        ++count;
        if (firstOnly)
            break;
    }
    return count;
}

std::optional<VellumDB_salestable> VellumDB_Sales::SelectDataByColumn(const std::string& column,
                                                                      const std::string& value)
{
    std::vector<VellumDB_salestable> rows;
    // The value is passed as a string even for sales_id and type; SQLite's INTEGER affinity on
    // those columns lets "12" match 12.
    if (!IsColumnOf(column, kColumns) || Select(rows, " WHERE " + QuoteName(column) + " = ?", value, true) == 0)
        return std::nullopt;
    return std::move(rows.front());
}

int VellumDB_Sales::GetAllData(std::vector<VellumDB_salestable>& list)
{
    return Select(list, "", std::nullopt, false);
}
