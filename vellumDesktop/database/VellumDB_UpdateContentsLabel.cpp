/*
 * Keeps the queue of label filings in the update_contents_label table, one per download ID.
 * SaveData and RequeueData both go through Write and differ only in which filing wins a conflict,
 * and TakeAllData empties the queue into a list.
 */
#include "database/VellumDB_UpdateContentsLabel.h"

namespace {

constexpr const char* kInsertFailed = "Failed to insert data to update_contents_label table.";

} // namespace

void VellumDB_UpdateContentsLabel::CreateTable()
{
    if (TableIsExisting("update_contents_label"))
        return;
    Statement create = Prepare("CREATE TABLE update_contents_label(download_id TEXT PRIMARY KEY,label_id TEXT)");
    ExecuteOrRaise(create, std::nullopt);
}

// The statement must take download_id as its first parameter and label_id as its second. Records
// are written in order, so if a download ID occurs twice, SaveData keeps the last and RequeueData
// the first. An empty list writes nothing.
void VellumDB_UpdateContentsLabel::Write(const char* statement,
                                         const std::vector<VellumDB_updateContentsLabelTable>& records)
{
    for (const auto& record : records) {
        Statement write = Prepare(statement);
        write.bind(1, record.download_id).bind(2, record.label_id);
        ExecuteOrRaise(write, std::string(kInsertFailed));
    }
}

void VellumDB_UpdateContentsLabel::SaveData(const std::vector<VellumDB_updateContentsLabelTable>& records)
{
    Write("INSERT INTO update_contents_label(download_id,label_id) VALUES(?,?) "
          "ON CONFLICT(download_id) DO UPDATE SET label_id=excluded.label_id",
          records);
}

void VellumDB_UpdateContentsLabel::RequeueData(const std::vector<VellumDB_updateContentsLabelTable>& records)
{
    // If a content was taken with label "3" and filed under "7" meanwhile, the "7" stays and the
    // "3" is dropped.
    Write("INSERT OR IGNORE INTO update_contents_label(download_id,label_id) VALUES(?,?)", records);
}

int VellumDB_UpdateContentsLabel::TakeAllData(std::vector<VellumDB_updateContentsLabelTable>& list)
{
    // The rows of DELETE ... RETURNING are all read before the change commits.
    Statement take = Prepare("DELETE FROM update_contents_label RETURNING download_id,label_id");
    std::vector<VellumDB_updateContentsLabelTable> taken;
    while (Next(take))
        taken.push_back({take.text("download_id"), take.text("label_id")});
    // Checked before the caller's list is touched, so a failure adds nothing to it.
    if (take.failed())
        Raise(std::string("Failed to delete column in update_contents_label table."));
    list.insert(list.end(), taken.begin(), taken.end());
    return static_cast<int>(taken.size());
}
