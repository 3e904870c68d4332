/*
 * Links content ids to sales ids, one pair per row. A content may have several links, so lookups
 * return a vector, and there is no update: links are changed by deleting those of a content and
 * inserting the new ones.
 */
#include "database/VellumDB_ContentsSales.h"

#include <string_view>

namespace {
constexpr std::string_view kColumns[] = {"id", "sales_id"};
}

void VellumDB_ContentsSales::CreateTable()
{
    // The table has no key or unique constraint, so inserting the same pair twice stores two rows.
    // The index on id serves the delete and the search by content; a search by sales_id has no
    // index to use.
    CreateTableWithUpgrades("library_contents_sales",
                            "CREATE TABLE library_contents_sales(id INTEGER,sales_id INTEGER)",
                            "Failed to create library_contents_sales table.", {},
                            {"CREATE INDEX IF NOT EXISTS library_contents_sales_id ON library_contents_sales(id)"});
}

void VellumDB_ContentsSales::InsertData(const VellumDB_contentssalestable& record)
{
    Statement insert = Prepare("INSERT INTO library_contents_sales(id,sales_id) VALUES(?,?)");
    insert.bind(1, record.id).bind(2, record.sales_id);
    ExecuteOrRaise(insert, std::string("Failed to insert data to library_contents_sales table."));
}

void VellumDB_ContentsSales::DeleteData(std::int32_t contentsId)
{
    Statement remove = Prepare("DELETE FROM library_contents_sales WHERE id = ?");
    remove.bind(1, contentsId);
    ExecuteOrRaise(remove, std::nullopt);
}

std::vector<VellumDB_contentssalestable> VellumDB_ContentsSales::SelectDataByColumn(const std::string& column,
                                                                                    const std::string& value)
{
    std::vector<VellumDB_contentssalestable> rows;
    // An unknown column gives an empty result, the same as a search without matches.
    if (!IsColumnOf(column, kColumns))
        return rows;
    Statement query = Prepare("SELECT id,sales_id FROM library_contents_sales WHERE " + QuoteName(column) + " = ?");
    query.bind(1, value);
    while (Next(query))
        rows.push_back({query.int32("id"), query.int32("sales_id")});
    return rows;
}

std::vector<VellumDB_contentssalestable> VellumDB_ContentsSales::GetAllData()
{
    std::vector<VellumDB_contentssalestable> rows;
    Statement query = Prepare("SELECT id,sales_id FROM library_contents_sales");
    while (Next(query))
        rows.push_back({query.int32("id"), query.int32("sales_id")});
    return rows;
}
