/*
 * Reads and writes the rows of library_contents, the table that gives each content its id. Writes
 * go through one shared bind routine, so the insert and the update list their columns in the same
 * order, and last_modify is encrypted just before it is bound. Reads meet in Select, which takes a
 * ready-made WHERE clause, decrypts last_modify and fills in the columns the database version is
 * known to have. The public lookups differ only in the clause they pass and in whether they stop
 * at the first row. CreateTable has to run before the rest on a new database.
 */
#include "database/VellumDB_Contents.h"

#include <sqlite3.h>

#include <string_view>

#include "database/VellumDBCipher.h"

namespace {

// Holds only the first nine columns. The six later ones come from the upgrade list in CreateTable,
// so a new column belongs there and not here.
constexpr const char* kCreate =
    "CREATE TABLE library_contents(id INTEGER PRIMARY KEY AUTOINCREMENT,contents_id TEXT,download_id TEXT,"
    "original_file_name TEXT,file_name TEXT,file_type TEXT,last_modify TEXT,delete_flag INTEGER,file_size INTEGER)";

// Column names that callers may search by. A name cannot be bound as a parameter and is joined
// into the SQL text, so the lookups check it against this list first; a column missing here cannot
// be searched.
constexpr std::string_view kColumns[] = {"id",        "contents_id", "download_id", "original_file_name", "file_name",
                                         "file_type", "last_modify", "delete_flag", "file_size",          "registerd",
                                         "upload",    "recycle",     "global_id",   "contents_url",       "thumb_url"};

// Binds the fourteen written columns in statement order, from index 1.
void bindColumns(VellumDBDetail::DatabaseStatement& statement, const VellumDB_contentstable& record,
                 const std::optional<std::string>& protectedLastModify)
{
    // These positions must match the column order of both InsertData and UpdateData; moving one
    // without the others stores values under the wrong column. Position 6 takes the encrypted time
    // in place of record.last_modify.
    statement.bind(1, record.contents_id)
        .bind(2, record.download_id)
        .bind(3, record.original_file_name)
        .bind(4, record.file_name)
        .bind(5, record.file_type)
        .bind(6, protectedLastModify)
        .bind(7, record.delete_flag)
        .bind(8, record.file_size)
        .bind(9, record.registerd)
        .bind(10, record.upload)
        .bind(11, record.recycle)
        .bind(12, record.global_id)
        .bind(13, record.contents_url)
        .bind(14, record.thumb_url);
}

} // namespace

void VellumDB_Contents::CreateTable()
{
    CreateTableWithUpgrades("library_contents", kCreate, "Failed to create contents table.",
                            {
                                {"registerd", "ALTER TABLE library_contents ADD COLUMN registerd INTEGER DEFAULT 0"},
                                {"upload", "ALTER TABLE library_contents ADD COLUMN upload INTEGER"},
                                {"recycle", "ALTER TABLE library_contents ADD COLUMN recycle INTEGER DEFAULT 0"},
                                {"global_id", "ALTER TABLE library_contents ADD COLUMN global_id INTEGER DEFAULT 0"},
                                {"contents_url", "ALTER TABLE library_contents ADD COLUMN contents_url TEXT"},
                                {"thumb_url", "ALTER TABLE library_contents ADD COLUMN thumb_url TEXT"},
                            },
                            // Registration and synchronisation find rows by purchase and by publication; start-up
                            // looks for the few rows the server has not registered yet.
                            {"CREATE INDEX IF NOT EXISTS library_contents_download_id ON library_contents(download_id)",
                             "CREATE INDEX IF NOT EXISTS library_contents_contents_id ON library_contents(contents_id)",
                             "CREATE INDEX IF NOT EXISTS library_contents_registerd ON library_contents(registerd)",
                             "CREATE INDEX IF NOT EXISTS library_contents_file_name ON library_contents(file_name)"});
}

std::int32_t VellumDB_Contents::InsertData(const VellumDB_contentstable& record)
{
    const auto lastModify = WriteCipher().Encrypt(record.last_modify);
    Statement insert = Prepare("INSERT INTO library_contents(contents_id,download_id,original_file_name,file_name,"
                               "file_type,last_modify,delete_flag,file_size,registerd,upload,recycle,global_id,"
                               "contents_url,thumb_url) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    bindColumns(insert, record, lastModify);
    // A failed insert added no row, so there is nothing to repair; a registration writes its
    // rows in one transaction (VellumDBTransaction) so no other row can be left behind either.
    if (!insert.execute())
        Raise(std::nullopt);
    // SQLite keeps the last row id per connection, so it is read right after the insert, before
    // another insert on the same handle can replace it.
    return static_cast<std::int32_t>(sqlite3_last_insert_rowid(handle()));
}

void VellumDB_Contents::UpdateData(const VellumDB_contentstable& record)
{
    const auto lastModify = WriteCipher().Encrypt(record.last_modify);
    Statement update = Prepare("UPDATE library_contents SET contents_id=?,download_id=?,original_file_name=?,"
                               "file_name=?,file_type=?,last_modify=?,delete_flag=?,file_size=?,registerd=?,upload=?,"
                               "recycle=?,global_id=?,contents_url=?,thumb_url=? WHERE id=?");
    bindColumns(update, record, lastModify);
    // The WHERE placeholder follows the fourteen column values, so the id is number 15; a further
    // written column would shift it.
    update.bind(15, record.id);
    ExecuteOrRaise(update, std::string("Failed to update contents table."));
}

VellumDBCipher& VellumDB_Contents::WriteCipher()
{
    // Built on the first write and then kept, so an instance that only reads never creates it.
    if (!m_writeCipher)
        m_writeCipher = std::make_unique<VellumDBCipher>();
    return *m_writeCipher;
}

// Reads the whole row, changes the time and writes all fourteen columns back. A change made to the
// row between the read and the write would be overwritten by the older values.
void VellumDB_Contents::UpdateLastModify(const std::string& id)
{
    auto record = SelectDataByColumn("id", id);
    if (!record)
        return;
    record->last_modify = CurrentUTCTime();
    UpdateData(*record);
}

// Appends to the list without clearing it. The clause goes into the SQL as it stands, so it must
// hold only checked names, with one placeholder when a value is given and none otherwise.
int VellumDB_Contents::Select(std::vector<VellumDB_contentstable>& list, const std::string& where,
                              const std::optional<std::string>& value, bool firstOnly)
{
    const int version = GetDBVersion();
    Statement query = Prepare("SELECT * FROM library_contents" + where);
    if (value)
        query.bind(1, *value);
    // One cipher serves all rows of this query, apart from the one kept for writing.
    VellumDBCipher cipher;
    int count = 0;
    while (Next(query)) {
        VellumDB_contentstable row;
        row.id = query.int32("id");
        row.contents_id = query.text("contents_id");
        row.download_id = query.text("download_id");
        row.original_file_name = query.text("original_file_name");
        row.file_name = query.text("file_name");
        row.file_type = query.text("file_type");
        row.last_modify = cipher.Decrypt(query.text("last_modify"));
        row.delete_flag = query.int32("delete_flag");
        // Columns are read only where the version has them. At version 5, file_size is read
        // because 5 > 2, but the six later columns are not; the two URLs then become empty strings
        // rather than absent, and the numbers keep the defaults of the row type.
        if (version > 2)
            row.file_size = query.int32("file_size");
        if (version > 5) {
            row.registerd = query.int32("registerd");
            row.upload = query.int32("upload");
            row.recycle = query.int32("recycle");
            row.global_id = query.int32("global_id");
            row.contents_url = query.text("contents_url");
            row.thumb_url = query.text("thumb_url");
        } else {
            row.contents_url = std::string();
            row.thumb_url = std::string();
        }
        list.push_back(std::move(row));
        ++count;
        // Without an ORDER BY, the query does not fix which of several matching rows comes first.
        if (firstOnly)
            break;
    }
    return count;
}

std::optional<VellumDB_contentstable> VellumDB_Contents::SelectDataByColumn(const std::string& column,
                                                                            const std::string& value)
{
    std::vector<VellumDB_contentstable> rows;
    // The name check runs first and short-circuits, so an unknown column never reaches the SQL. A
    // search by last_modify compares with the stored, encrypted text, not with the readable time.
    if (!IsColumnOf(column, kColumns) || Select(rows, " WHERE " + QuoteName(column) + " = ?", value, true) == 0)
        return std::nullopt;
    return std::move(rows.front());
}

int VellumDB_Contents::SelectContentsByColmn(std::vector<VellumDB_contentstable>& list, const std::string& column,
                                             const std::string& value)
{
    // An unknown column gives 0 and leaves the list as it was, which a caller cannot tell from a
    // search without matches.
    return IsColumnOf(column, kColumns) ? Select(list, " WHERE " + QuoteName(column) + " = ?", value, false) : 0;
}

std::optional<VellumDB_contentstable> VellumDB_Contents::SelectDataFromID(std::int32_t id)
{
    return SelectDataByColumn("id", std::to_string(id));
}

int VellumDB_Contents::GetAllData(std::vector<VellumDB_contentstable>& list)
{
    return Select(list, "", std::nullopt, false);
}
