/*
 * Assigns label ids to contents in a plain two-column table. Both single and multiple lookups go
 * through Select, which checks the column name before joining it into the SQL. The table itself
 * has no key, so keeping one row per content is up to the callers: InsertData adds a row even when
 * the content has one, and UpdateData changes only rows that exist.
 */
#include "database/VellumDB_ContentsTag.h"

#include <sqlite3.h>

#include <string_view>

namespace {
constexpr std::string_view kColumns[] = {"id", "label_id"};
}

void VellumDB_ContentsTag::CreateTable()
{
    CreateTableWithUpgrades("library_contents_tag", "CREATE TABLE library_contents_tag(id INTEGER,label_id TEXT)",
                            "Failed to create library_contents_tag table.", {},
                            {"CREATE INDEX IF NOT EXISTS library_contents_tag_id ON library_contents_tag(id)"});
}

void VellumDB_ContentsTag::InsertData(const VellumDB_contentstagtable& record)
{
    Statement insert = Prepare("INSERT INTO library_contents_tag(id,label_id) VALUES(?,?)");
    insert.bind(1, record.id).bind(2, record.label_id);
    ExecuteOrRaise(insert, std::string("Failed to insert data to library_contents_tag table."));
}

void VellumDB_ContentsTag::UpdateData(const VellumDB_contentstagtable& record)
{
    // Matches by content id, so if a content has several rows they all receive the new label. An
    // update that matches no row inserts nothing, so a content without a label needs InsertData.
    Statement update = Prepare("UPDATE library_contents_tag SET label_id=? WHERE id=?");
    update.bind(1, record.label_id).bind(2, record.id);
    ExecuteOrRaise(update, std::string("Failed to update library_contents_tag table."));
}

void VellumDB_ContentsTag::DeleteData(const std::string& column, const std::string& value)
{
    // Unlike the lookups, which return nothing, a delete with an unknown column raises, so the
    // caller cannot take a delete that never ran for one that found no rows.
    if (!IsColumnOf(column, kColumns))
        Raise(SQLITE_ERROR, "no such column: " + column, std::nullopt);
    Statement remove = Prepare("DELETE FROM library_contents_tag WHERE " + QuoteName(column) + " = ?");
    remove.bind(1, value);
    ExecuteOrRaise(remove, std::nullopt);
}

std::vector<VellumDB_contentstagtable> VellumDB_ContentsTag::Select(const std::string& column, const std::string& value,
                                                                    bool firstOnly)
{
    std::vector<VellumDB_contentstagtable> rows;
    if (!IsColumnOf(column, kColumns))
        return rows;
    Statement query = Prepare("SELECT id,label_id FROM library_contents_tag WHERE " + QuoteName(column) + " = ?");
    query.bind(1, value);
    // With firstOnly the loop ends after one row; no ORDER BY fixes which row that is when several
    // match.
    while (Next(query)) {
        rows.push_back({query.int32("id"), query.text("label_id")});
        if (firstOnly)
            break;
    }
    return rows;
}

std::optional<VellumDB_contentstagtable> VellumDB_ContentsTag::SelectDataByColumn(const std::string& column,
                                                                                  const std::string& value)
{
    auto rows = Select(column, value, true);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

std::vector<VellumDB_contentstagtable> VellumDB_ContentsTag::SelectDataByColumnToArray(const std::string& column,
                                                                                       const std::string& value)
{
    return Select(column, value, false);
}

std::vector<VellumDB_contentstagtable> VellumDB_ContentsTag::GetAllData()
{
    std::vector<VellumDB_contentstagtable> rows;
    Statement query = Prepare("SELECT id,label_id FROM library_contents_tag");
    while (Next(query))
        rows.push_back({query.int32("id"), query.text("label_id")});
    return rows;
}
