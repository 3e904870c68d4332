/*
 * Records that a content was opened and passes it on to the web library. Record stamps both rows
 * and queues the change in one transaction, then returns the rows as written. Report sends those
 * rows to the server and, once they are accepted, removes the queue entry. Both build the entry
 * with queueEntry, so the one to delete can be matched with the one saved.
 */
#include "library/ContentsAccessRecord.h"

#include "protocol/VLServerConnectionWrapper.h"
#include "database/VellumDBTransaction.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_UpdateContents.h"

namespace {

VellumDB_updateContentsTable queueEntry(const ContentsAccessRecord::Opened& opened)
{
    VellumDB_updateContentsTable entry;
    entry.download_id = opened.contents.download_id;
    entry.last_access_date = opened.info.last_access_date;
    entry.last_modify = opened.contents.last_modify;
    entry.delete_flag = opened.contents.delete_flag == 1 ? 1 : 0;
    return entry;
}

} // namespace

std::optional<ContentsAccessRecord::Opened> ContentsAccessRecord::Record(const std::string& libraryPath,
                                                                         std::int32_t id)
{
    VellumDBTransaction transaction(libraryPath);
    VellumDB_Contents contents(transaction);
    VellumDB_ContentsInfo infos(transaction);
    auto row = contents.SelectDataFromID(id);
    auto info = row ? infos.SelectDataByColumn("id", std::to_string(id)) : std::nullopt;
    if (!row || !info)
        return std::nullopt;
    // One time serves both rows and the queue entry, so that they agree.
    const std::string now = VellumDB::CurrentUTCTime();
    row->last_modify = now;
    contents.UpdateData(*row);
    info->last_access_date = now;
    infos.UpdateData(*info);
    Opened opened{*row, *info};
    VellumDB_UpdateContents queue(transaction);
    queue.CreateTable();
    queue.SaveData(queueEntry(opened));
    transaction.Commit();
    return opened;
}

void ContentsAccessRecord::Report(const std::string& libraryPath, const Opened& opened)
{
    auto answer = std::dynamic_pointer_cast<VLDTOUpdateContents>(
        VLServerConnectionWrapper::UpdateContents(opened.contents, opened.info));
    // The cast also gives null for an answer of another type, which leaves the entry queued just
    // like a refusal.
    if (!answer || !answer->isAccepted())
        return; // stays queued
    VellumDB_UpdateContents queue(libraryPath);
    queue.OpenContents_DB();
    queue.DeleteIfUnchanged(queueEntry(opened));
}
