/*
 * Stores the descriptive data of a content, such as title, author and dates, under the id its
 * library_contents row received. One column list, kWritten, feeds both the insert and the select,
 * and bindColumns follows its order. Registration therefore runs in two steps: library_contents
 * hands out the id, then InsertData here writes the row with it, calling RestoreDB if that fails.
 * The lookups and the sorted listings all end in Select, which adds the caller's WHERE or ORDER BY
 * text to a fixed query.
 */
#include "database/VellumDB_ContentsInfo.h"

#include <sqlite3.h>

#include <string_view>

namespace {

constexpr const char* kCreate =
    "CREATE TABLE library_contents_info(id INTEGER PRIMARY KEY AUTOINCREMENT,title TEXT,author TEXT,"
    "distributor_name TEXT,distributor_url TEXT,keywords TEXT,meta_name1 TEXT,meta_value1 TEXT,meta_name2 TEXT,"
    "meta_value2 TEXT,meta_name3 TEXT,meta_value3 TEXT,meta_name4 TEXT,meta_value4 TEXT,meta_name5 TEXT,"
    "meta_value5 TEXT,page_count INTEGER,thumb_filename TEXT,download_date TEXT,last_access_date TEXT,status TEXT,"
    "note BLOB,search_index BLOB,thumbnail BLOB)";

// Names accepted for searching and sorting. The three BLOB columns are left out, while status is
// accepted here although Select does not fetch it.
constexpr std::string_view kColumns[] = {
    "id",          "title",       "author",         "distributor_name", "distributor_url",
    "keywords",    "meta_name1",  "meta_value1",    "meta_name2",       "meta_value2",
    "meta_name3",  "meta_value3", "meta_name4",     "meta_value4",      "meta_name5",
    "meta_value5", "page_count",  "thumb_filename", "download_date",    "last_access_date",
    "status"};

// The order of these nineteen names must stay in step with bindColumns and with the SET list in
// UpdateData, which is written out separately.
constexpr const char* kWritten = "title,author,distributor_name,distributor_url,keywords,meta_name1,meta_value1,"
                                 "meta_name2,meta_value2,meta_name3,meta_value3,meta_name4,meta_value4,meta_name5,"
                                 "meta_value5,page_count,thumb_filename,download_date,last_access_date";

// Binds the nineteen written columns in statement order, from index `first`.
void bindColumns(VellumDBDetail::DatabaseStatement& s, const VellumDB_contentsinfotable& r, int first)
{
    // The offset lets one routine serve statements with and without a leading id: first = 1 fills
    // positions 1 to 19, first = 2 fills 2 to 20.
    s.bind(first, r.title)
        .bind(first + 1, r.author)
        .bind(first + 2, r.distributor_name)
        .bind(first + 3, r.distributor_url)
        .bind(first + 4, r.keywords)
        .bind(first + 5, r.meta_name1)
        .bind(first + 6, r.meta_value1)
        .bind(first + 7, r.meta_name2)
        .bind(first + 8, r.meta_value2)
        .bind(first + 9, r.meta_name3)
        .bind(first + 10, r.meta_value3)
        .bind(first + 11, r.meta_name4)
        .bind(first + 12, r.meta_value4)
        .bind(first + 13, r.meta_name5)
        .bind(first + 14, r.meta_value5)
        .bind(first + 15, r.page_count)
        .bind(first + 16, r.thumb_filename)
        .bind(first + 17, r.download_date)
        .bind(first + 18, r.last_access_date);
}

} // namespace

void VellumDB_ContentsInfo::CreateTable()
{
    // A new download checks that the thumbnail name it drew is free.
    CreateTableWithUpgrades("library_contents_info", kCreate, "Failed to create contents_info table.", {},
                            {"CREATE INDEX IF NOT EXISTS library_contents_info_thumb_filename "
                             "ON library_contents_info(thumb_filename)"});
}

std::int32_t VellumDB_ContentsInfo::InsertData(const VellumDB_contentsinfotable& record)
{
    // The id is shared with library_contents, so it is written explicitly whenever it is known.
    const bool withId = record.id > 0;
    // The optional id adds one column name and one placeholder together. With an id of 7 the
    // statement has twenty placeholders, 7 goes to position 1 and the title to position 2; with an
    // id of 0 it has nineteen and the title is at position 1. An id already in the table breaks
    // the primary key and ends in the failure branch below.
    Statement insert = Prepare(std::string("INSERT INTO library_contents_info(") + (withId ? "id," : "") + kWritten +
                               ") VALUES(" + (withId ? "?," : "") + "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (withId)
        insert.bind(1, record.id);
    bindColumns(insert, record, withId ? 2 : 1);
    if (!insert.execute()) {
        // Code and message are copied before RestoreDB runs, because further SQLite calls on this
        // connection can replace its last error and the raised one would then describe the repair
        // instead of the insert.
        const int code = sqlite3_errcode(handle());
        const std::string reason = handle() ? sqlite3_errmsg(handle()) : "";
        RestoreDB(record.id);
        Raise(code, reason, std::nullopt);
    }
    return static_cast<std::int32_t>(sqlite3_last_insert_rowid(handle()));
}

// Rewrites all nineteen columns, so an absent field in the record replaces what the row held; load
// the row first to change a single field. The status, note, search_index and thumbnail columns are
// not touched.
void VellumDB_ContentsInfo::UpdateData(const VellumDB_contentsinfotable& record)
{
    Statement update = Prepare(
        "UPDATE library_contents_info SET title=?,author=?,distributor_name=?,distributor_url=?,keywords=?,"
        "meta_name1=?,meta_value1=?,meta_name2=?,meta_value2=?,meta_name3=?,meta_value3=?,meta_name4=?,meta_value4=?,"
        "meta_name5=?,meta_value5=?,page_count=?,thumb_filename=?,download_date=?,last_access_date=? WHERE id=?");
    bindColumns(update, record, 1);
    // Position 20 comes after the nineteen values bound from 1.
    update.bind(20, record.id);
    ExecuteOrRaise(update, std::string("Failed to update contents_info table."));
}

// The tail is joined in unchanged, so callers build it from checked column names. It holds one
// placeholder when a value is passed and none for plain sorting. Rows are appended to whatever the
// list already contains.
int VellumDB_ContentsInfo::Select(std::vector<VellumDB_contentsinfotable>& list, const std::string& tail,
                                  const std::optional<std::string>& value, bool firstOnly)
{
    // The four trailing columns are never read, so they are not fetched.
    Statement query = Prepare(std::string("SELECT id,") + kWritten + " FROM library_contents_info" + tail);
    if (value)
        query.bind(1, *value);
    int count = 0;
    while (Next(query)) {
        VellumDB_contentsinfotable r;
        r.id = query.int32("id");
        r.title = query.text("title");
        r.author = query.text("author");
        r.distributor_name = query.text("distributor_name");
        r.distributor_url = query.text("distributor_url");
        r.keywords = query.text("keywords");
        r.meta_name1 = query.text("meta_name1");
        r.meta_value1 = query.text("meta_value1");
        r.meta_name2 = query.text("meta_name2");
        r.meta_value2 = query.text("meta_value2");
        r.meta_name3 = query.text("meta_name3");
        r.meta_value3 = query.text("meta_value3");
        r.meta_name4 = query.text("meta_name4");
        r.meta_value4 = query.text("meta_value4");
        r.meta_name5 = query.text("meta_name5");
        r.meta_value5 = query.text("meta_value5");
        r.page_count = query.int32("page_count");
        r.thumb_filename = query.text("thumb_filename");
        r.download_date = query.text("download_date");
        r.last_access_date = query.text("last_access_date");
        list.push_back(std::move(r));
        ++count;
        if (firstOnly)
            break;
    }
    return count;
}

std::optional<VellumDB_contentsinfotable> VellumDB_ContentsInfo::SelectDataByColumn(const std::string& column,
                                                                                    const std::string& value)
{
    std::vector<VellumDB_contentsinfotable> rows;
    // The value is bound, but the column name has to be part of the SQL text, so it is checked
    // before the query is built.
    if (!IsColumnOf(column, kColumns) || Select(rows, " WHERE " + QuoteName(column) + " = ?", value, true) == 0)
        return std::nullopt;
    return std::move(rows.front());
}

int VellumDB_ContentsInfo::GetALlDataWithOrderColmn(std::vector<VellumDB_contentsinfotable>& list,
                                                    const std::string& column, bool descending)
{
    if (!IsColumnOf(column, kColumns))
        return 0;
    // Sorting follows SQLite's rules for the column: page_count sorts as a number, while text
    // columns sort by their characters, so 10 stored as text comes before 9. NULL values come
    // first when ascending and last when descending.
    return Select(list, " ORDER BY " + QuoteName(column) + (descending ? " DESC" : " ASC"), std::nullopt, false);
}

int VellumDB_ContentsInfo::GetAllData(std::vector<VellumDB_contentsinfotable>& list)
{
    // download_date is a TEXT column, so oldest first holds as long as the dates are written in a
    // form whose text order is also time order.
    return GetALlDataWithOrderColmn(list, "download_date", false);
}
