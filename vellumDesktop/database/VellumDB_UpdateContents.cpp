/*
 * Keeps the queue of content changes in the update_contents table, keyed by download ID. Changes
 * go in through SaveData, which merges with an entry already there, or through InsertData, which
 * needs a new key. They leave through TakeAllData, which empties the table, or DeleteIfUnchanged,
 * which removes one entry. The reading methods share Read to turn rows into records.
 */
#include "database/VellumDB_UpdateContents.h"

#include <sqlite3.h>

namespace {

// Shared by InsertData, UpdateData and SaveData, so the message alone does not tell which of them
// failed.
constexpr const char* kInsertFailed = "Failed to insert data to update_contents table.";
// The inserts bind their five values in exactly this order, so a change here must be made in their
// bind calls too.
constexpr const char* kColumns = "download_id,last_access_date,recycle,last_modify,delete_flag";

} // namespace

void VellumDB_UpdateContents::CreateTable()
{
    if (TableIsExisting("update_contents"))
        return;
    Statement create = Prepare("CREATE TABLE update_contents(download_id TEXT PRIMARY KEY,last_access_date TEXT,"
                               "recycle TEXT,last_modify TEXT,delete_flag INTEGER)");
    ExecuteOrRaise(create, std::nullopt);
}

// A plain insert: a download ID that is already queued breaks the primary key and raises, where
// SaveData would merge.
void VellumDB_UpdateContents::InsertData(const VellumDB_updateContentsTable& record)
{
    Statement insert = Prepare(std::string("INSERT INTO update_contents(") + kColumns + ") VALUES(?,?,?,?,?)");
    insert.bind(1, record.download_id)
        .bind(2, record.last_access_date)
        .bind(3, record.recycle)
        .bind(4, record.last_modify)
        .bind(5, record.delete_flag);
    ExecuteOrRaise(insert, std::string(kInsertFailed));
}

void VellumDB_UpdateContents::UpdateData(const VellumDB_updateContentsTable& record)
{
    Statement update = Prepare(
        "UPDATE update_contents SET last_access_date=?,recycle=?,last_modify=?,delete_flag=? WHERE download_id=?");
    update.bind(1, record.last_access_date)
        .bind(2, record.recycle)
        .bind(3, record.last_modify)
        .bind(4, record.delete_flag)
        .bind(5, record.download_id);
    ExecuteOrRaise(update, std::string(kInsertFailed));
}

void VellumDB_UpdateContents::SaveData(const VellumDB_updateContentsTable& record)
{
    // last_modify is compared as text, so the order holds only for values whose text sorts by
    // time. With "20240105" queued, an incoming "20240103" changes nothing and raises nothing,
    // while an equal or later value replaces the entry. A NULL on either side lets the incoming
    // change win.
    Statement save = Prepare(std::string("INSERT INTO update_contents(") + kColumns +
                             ") VALUES(?,?,?,?,?) ON CONFLICT(download_id) DO UPDATE SET "
                             "last_access_date=excluded.last_access_date,recycle=excluded.recycle,"
                             "last_modify=excluded.last_modify,delete_flag=excluded.delete_flag "
                             // A report that failed late never replaces a newer change queued meanwhile.
                             "WHERE excluded.last_modify IS NULL OR update_contents.last_modify IS NULL OR "
                             "excluded.last_modify >= update_contents.last_modify");
    save.bind(1, record.download_id)
        .bind(2, record.last_access_date)
        .bind(3, record.recycle)
        .bind(4, record.last_modify)
        .bind(5, record.delete_flag);
    ExecuteOrRaise(save, std::string(kInsertFailed));
}

void VellumDB_UpdateContents::DeleteAllData()
{
    Statement remove = Prepare("DELETE FROM update_contents");
    ExecuteOrRaise(remove, std::string("Failed to delete column in update_contents table."));
}

bool VellumDB_UpdateContents::DeleteIfUnchanged(const VellumDB_updateContentsTable& record)
{
    // IS lets a NULL date match a NULL date; with = such an entry could not be removed.
    Statement remove = Prepare("DELETE FROM update_contents WHERE download_id=? AND last_modify IS ? AND "
                               "last_access_date IS ? AND delete_flag IS ?");
    remove.bind(1, record.download_id)
        .bind(2, record.last_modify)
        .bind(3, record.last_access_date)
        .bind(4, record.delete_flag);
    ExecuteOrRaise(remove, std::string("Failed to delete column in update_contents table."));
    // sqlite3_changes reports on the latest completed write of this connection, so no other
    // statement may run in between. The primary key limits the count to one here.
    return sqlite3_changes(handle()) > 0;
}

// Appends the rows of a prepared and bound query in the field order of
// VellumDB_updateContentsTable. Columns are fetched by name, so each query has to return all five.
int VellumDB_UpdateContents::Read(Statement& query, std::vector<VellumDB_updateContentsTable>& list, bool firstOnly)
{
    int count = 0;
    while (Next(query)) {
        list.push_back({query.text("download_id"), query.text("last_access_date"), query.text("recycle"),
                        query.text("last_modify"), query.int32("delete_flag")});
        ++count;
        if (firstOnly)
            break;
    }
    return count;
}

std::optional<VellumDB_updateContentsTable>
VellumDB_UpdateContents::GetDataWithDownloadID(const std::string& downloadId)
{
    Statement query = Prepare(std::string("SELECT ") + kColumns + " FROM update_contents WHERE download_id=?");
    query.bind(1, downloadId);
    std::vector<VellumDB_updateContentsTable> rows;
    if (Read(query, rows, true) == 0)
        return std::nullopt;
    return std::move(rows.front());
}

int VellumDB_UpdateContents::GetAllData(std::vector<VellumDB_updateContentsTable>& list)
{
    Statement query = Prepare(std::string("SELECT ") + kColumns + " FROM update_contents");
    return Read(query, list, false);
}

int VellumDB_UpdateContents::TakeAllData(std::vector<VellumDB_updateContentsTable>& list)
{
    // The rows of DELETE ... RETURNING are all read before the change commits.
    Statement take = Prepare(std::string("DELETE FROM update_contents RETURNING ") + kColumns);
    // Rows are gathered apart from the caller's list, which therefore stays as it was if the
    // statement fails partway.
    std::vector<VellumDB_updateContentsTable> taken;
    Read(take, taken, false);
    // The loop in Read ends both after the last row and on an error; this check tells the two
    // apart before the rows are handed over.
    if (take.failed())
        Raise(std::string("Failed to delete column in update_contents table."));
    list.insert(list.end(), taken.begin(), taken.end());
    return static_cast<int>(taken.size());
}
