/*
 * Carries the exchanges between the local library database and the server. A typical call reads
 * the account, fills a parameter struct, sends one operation synchronously and judges the answer
 * by its DTO type and status. Content changes and filings that do not get through are queued in
 * the library database, while unsent labels are recognised by their registerd column;
 * SendOfflineLog tries all three again. Content details from the server are written in a single
 * transaction. Several calls return null when there is nothing to send.
 */
#include "protocol/VLServerConnectionWrapper.h"

#include <algorithm>

#include "common/QNException.h"
#include "protocol/VLFormEncoding.h"
#include "protocol/VLOperationGetContents.h"
#include "protocol/VLOperationGetContentsInfo.h"
#include "protocol/VLOperationGetLabel.h"
#include "protocol/VLOperationGetSales.h"
#include "protocol/VLOperationSetContents.h"
#include "protocol/VLOperationSetLabel.h"
#include "protocol/VLOperationUpdateContents.h"
#include "protocol/VLOperationUpdateContentsLabel.h"
#include "protocol/VLOperationUpdateLabel.h"
#include "protocol/VLSalesMerge.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDBTransaction.h"
#include "database/VellumDBUtil.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsSales.h"
#include "database/VellumDB_Label.h"
#include "database/VellumDB_Sales.h"
#include "database/VellumDB_UpdateContents.h"
#include "database/VellumDB_UpdateContentsLabel.h"
#include "common/VellumUtilFile.h"
#include "common/VellumUtilPath.h"
#include "common/WebLibVocabulary.h"

namespace {

std::string libraryPath()
{
    return *VellumUtil::GetFilePath(VellumUtil::LibraryDB);
}

// Whether the server took an UpdateContentsLabel message (all of it, or all but what it refused:
// a refused filing is not sent again).
bool isContentsLabelAnswer(const std::shared_ptr<VLDTO>& answer)
{
    // The type is tested first: a null answer or another DTO gives a null pointer, and && then
    // stops before answer is dereferenced.
    return std::dynamic_pointer_cast<VLDTOUpdateContentsLabel>(answer) &&
           (answer->hasStatus("16000") || answer->hasStatus("16001"));
}

// Appends a null delegate and the staging flag to the given arguments, so an Operation's
// constructor must end with these two parameters. The call blocks until the exchange is over.
template <typename Operation, typename... Args>
std::shared_ptr<VLDTO> send(Args&&... args)
{
    auto operation =
        std::make_shared<Operation>(std::forward<Args>(args)..., nullptr, VLServerConnectionWrapper::isAccessStaging());
    return operation->connectionSynchronous();
}

} // namespace

VLAccountInfo VLServerConnectionWrapper::getUserAccountInfo()
{
    VellumDBUtil identity;
    try {
        identity.GetIdentityDBData();
    } catch (const QNException&) {
        // No identity database: the request goes out without an account and is refused.
    }
    // The order here is library, user, access code, while the Get operations take user, access
    // code, library. All are strings, so a swap would still compile.
    return VLAccountInfo(identity.libraryId.value_or(""), identity.userId.value_or(""),
                         identity.accessCode.value_or(""));
}

bool VLServerConnectionWrapper::isAccessStaging()
{
    // The configuration is read again for each request, so a changed debug mode applies to the
    // next one.
    return VellumConfigFile().IsDebugMode();
}

std::shared_ptr<VLDTO> VLServerConnectionWrapper::GetServerContentsList(const std::optional<std::string>& lastSyncDate,
                                                                        int offset)
{
    const auto account = getUserAccountInfo();
    // The page size is fixed at 50; a caller gets further pages by calling again with another
    // offset.
    return send<VLOperationGetContents>(account.getUserID(), account.getAccessCode(), account.getLibraryID(),
                                        lastSyncDate, offset, 50);
}

std::shared_ptr<VLDTO> VLServerConnectionWrapper::GetServerLabelList(const std::optional<std::string>& lastSyncDate)
{
    const auto account = getUserAccountInfo();
    return send<VLOperationGetLabel>(account.getUserID(), account.getAccessCode(), account.getLibraryID(),
                                     lastSyncDate);
}

std::shared_ptr<VLDTO> VLServerConnectionWrapper::GetServerSalesList(const std::optional<std::string>& lastSyncDate)
{
    const auto account = getUserAccountInfo();
    return send<VLOperationGetSales>(account.getUserID(), account.getAccessCode(), account.getLibraryID(),
                                     lastSyncDate);
}

// A label that is not deleted gets an empty flag, which the parameter builder leaves out: with
// withDeleteFlag a deleted label sends "true" and a live one sends no Delete field at all.
VLEntityLabel VLServerConnectionWrapper::toEntity(const VellumDB_labeltable& row, bool withDeleteFlag)
{
    VLEntityLabel label;
    label.LabelID = row.label_id.value_or("");
    label.Name = row.name.value_or("");
    label.LastModify = row.last_modify.value_or("");
    if (withDeleteFlag)
        label.DeleteFlag = row.delete_flag == 1 ? "true" : "";
    return label;
}

std::shared_ptr<VLDTO> VLServerConnectionWrapper::SetLabel(const VellumDB_labeltable& row)
{
    // The trash label is not sent; null tells the caller that no request was made.
    if (row.label_id == std::optional<std::string>(kTrashLabelID))
        return nullptr;
    const auto account = getUserAccountInfo();
    // Filled by position: library, access code, user, then the labels. VLPRMSetLabel makes the ID
    // travel as "ID1".
    VLPRMSetLabel params{account.getLibraryID(), account.getAccessCode(), account.getUserID(), {toEntity(row, false)}};
    return send<VLOperationSetLabel>(params);
}

// Sends several labels in one SetLabel message. VLPRMUpdateLabel selects the list form with
// "LabelID<n>" keys, and the deletion flag goes along. Null means that no label was left once the
// trash label was dropped.
std::shared_ptr<VLDTO> VLServerConnectionWrapper::SetLabelWithList(const std::vector<VellumDB_labeltable>& rows)
{
    const auto account = getUserAccountInfo();
    VLPRMUpdateLabel params{account.getLibraryID(), account.getAccessCode(), account.getUserID(), {}};
    for (const auto& row : rows)
        if (row.label_id != std::optional<std::string>(kTrashLabelID))
            params.LabelLists.push_back(toEntity(row, true));
    if (params.LabelLists.empty())
        return nullptr;
    return send<VLOperationSetLabel>(params);
}

// Sends the rows as given, without the filter of SetLabelWithList. The answer is only returned;
// recording it is the task of MarkLabelsRegistered, which accepts both kinds of label answer.
std::shared_ptr<VLDTO> VLServerConnectionWrapper::UpdateLabelWithList(const std::vector<VellumDB_labeltable>& rows)
{
    const auto account = getUserAccountInfo();
    VLPRMUpdateLabel params{account.getLibraryID(), account.getAccessCode(), account.getUserID(), {}};
    for (const auto& row : rows)
        params.LabelLists.push_back(toEntity(row, true));
    return send<VLOperationUpdateLabel>(params);
}

// Sends the filings at once and queues them if the server did not take the message. The caller
// gets the failed answer back even though the filings are now waiting in the queue.
std::shared_ptr<VLDTO>
VLServerConnectionWrapper::UpdateContentsLabel(const std::vector<VLEntityContentsLabel>& assignments)
{
    if (assignments.empty())
        return nullptr;
    const auto account = getUserAccountInfo();
    VLPRMUpdateContentsLabel params{account.getLibraryID(), account.getAccessCode(), assignments};
    auto answer = send<VLOperationUpdateContentsLabel>(params);
    if (!isContentsLabelAnswer(answer)) {
        std::vector<VellumDB_updateContentsLabelTable> entries;
        // The queue entry lists the download ID first, the assignment the label ID first; both are
        // filled by position.
        for (const auto& assignment : assignments)
            entries.push_back({assignment.DownloadID, assignment.LabelID});
        VellumDB_UpdateContentsLabel queue(libraryPath());
        queue.OpenContents_DB();
        // The table may not exist yet when the first filing is queued.
        queue.CreateTable();
        queue.SaveData(entries);
    }
    return answer;
}

// Sends the queued filings in one message. Entries are taken out before sending and handed back to
// the queue if the server did not accept the message, so a filing made during the exchange can
// enter the queue on its own.
std::shared_ptr<VLDTO> VLServerConnectionWrapper::OfflineUpdateContentsLabel()
{
    std::vector<VellumDB_updateContentsLabelTable> entries;
    {
        // The block ends the life of the queue object before the blocking request starts; the
        // failure path opens a new one.
        VellumDB_UpdateContentsLabel queue(libraryPath());
        queue.OpenContents_DB();
        queue.CreateTable();
        queue.TakeAllData(entries);
    }
    if (entries.empty())
        return nullptr;
    const auto account = getUserAccountInfo();
    VLPRMUpdateContentsLabel params{account.getLibraryID(), account.getAccessCode(), {}};
    // A missing label ID is sent as "0", because the builder would drop an empty value and leave
    // the DownloadID without its partner.
    for (const auto& entry : entries)
        params.ContentsLabelList.push_back({entry.label_id.value_or("0"), entry.download_id.value_or("")});
    auto answer = send<VLOperationUpdateContentsLabel>(params);
    if (!isContentsLabelAnswer(answer)) {
        // Nothing reached the server: back for the next flush, unless filed again meanwhile.
        VellumDB_UpdateContentsLabel queue(libraryPath());
        queue.OpenContents_DB();
        queue.RequeueData(entries);
    }
    return answer;
}

// Only sends and returns the answer; recording the outcome in the library is done by SetContents.
std::shared_ptr<VLDTO> VLServerConnectionWrapper::AnnounceContents(const VLPRMSetContents& params)
{
    return send<VLOperationSetContents>(params);
}

// Announces the contents, then records the outcome per row in registerd. On the OK status each
// sent record found in the library is set to 1; refused ones are set to 0 afterwards, so a refusal
// wins over the general success.
std::shared_ptr<VLDTO> VLServerConnectionWrapper::SetContents(VLPRMSetContents params, bool withGetContentsInfo)
{
    auto answer = AnnounceContents(params);
    auto set = std::dynamic_pointer_cast<VLDTOSetContents>(answer);
    if (!set)
        return answer; // the exchange failed: nothing changes
    VellumDB_Contents contents(libraryPath());
    contents.OpenContents_DB();
    if (set->hasStatus(WebLibStatus::kSetContentsOk)) {
        for (const auto& record : params.DownloadContents) {
            auto row = contents.SelectDataByColumn("download_id", record.DownloadID.value_or(""));
            if (!row)
                continue;
            row->registerd = 1;
            // Saved before GetContentsInfo, which changes rows of the same contents ID through its
            // own transaction; writing this older copy afterwards would undo that.
            contents.UpdateData(*row);
            if (withGetContentsInfo)
                GetContentsInfo(row->contents_id.value_or(""));
        }
    }
    // Runs for any VLDTOSetContents, whatever its status, so refusals are recorded even when the
    // message as a whole was not OK.
    for (const auto& refused : set->getErrorInfo()) {
        auto row = contents.SelectDataByColumn("download_id", refused.DownloadID);
        if (!row)
            continue;
        row->registerd = 0;
        contents.UpdateData(*row);
    }
    return answer;
}

// Fetches the record of one publication and stores it. An answer of another type or status is
// returned with the library untouched. Throws QNException when the format is not supported.
std::shared_ptr<VLDTO> VLServerConnectionWrapper::GetContentsInfo(const std::string& contentsId)
{
    auto answer = FetchContentsInfo(contentsId);
    auto info = std::dynamic_pointer_cast<VLDTOGetContentsInfo>(answer);
    if (!info || !info->hasStatus(WebLibStatus::kGetContentsInfoOk))
        return answer;
    // Every row the record changes, or none: one commit, one synchronised write of the file.
    VellumDBTransaction transaction(libraryPath());
    const bool supported = ApplyContentsInfo(transaction, contentsId, answer);
    // Commit comes before the exception: for an unsupported format the transaction holds the
    // deletion mark, and throwing first would skip saving it.
    transaction.Commit();
    if (!supported)
        RaiseUnsupportedContents();
    return answer;
}

std::shared_ptr<VLDTO> VLServerConnectionWrapper::FetchContentsInfo(const std::string& contentsId)
{
    return FetchContentsInfo(contentsId, getUserAccountInfo());
}

// Takes the account from the caller, so that several fetches can share one read of the identity
// data.
std::shared_ptr<VLDTO> VLServerConnectionWrapper::FetchContentsInfo(const std::string& contentsId,
                                                                    const VLAccountInfo& account)
{
    VLPRMGetContentsInfo params{account.getLibraryID(), account.getAccessCode(), contentsId};
    return send<VLOperationGetContentsInfo>(params);
}

// GetContentsInfo calls this only after its commit; ApplyContentsInfo itself just returns false.
void VLServerConnectionWrapper::RaiseUnsupportedContents()
{
    throw QNException("ダウンロードエラー", 0, "このコンテンツはお使いの端末ではサポートされていない形式です。");
}

// Writes the answer into the library through the caller's transaction and leaves the commit to the
// caller. False means an unsupported format. True also covers an answer that is not a usable
// record, in which case nothing is written.
bool VLServerConnectionWrapper::ApplyContentsInfo(VellumDBTransaction& transaction, const std::string& contentsId,
                                                  const std::shared_ptr<VLDTO>& answer)
{
    auto info = std::dynamic_pointer_cast<VLDTOGetContentsInfo>(answer);
    if (!info || !info->hasStatus(WebLibStatus::kGetContentsInfoOk))
        return true;

    std::vector<std::int32_t> salesIds;
    {
        // Sales are merged before the contents are linked to them, so each link below points to a
        // sales row that was already written.
        VellumDB_Sales sales(transaction);
        sales.OpenContents_DB();
        for (const auto& record : info->getSalesList())
            salesIds.push_back(VLMergeSalesRecord(sales, record));
    }

    const VLEntityContentsInfo& fields = info->getResContentsInfo();
    VellumDB_Contents contents(transaction);
    contents.OpenContents_DB();
    VellumDB_ContentsInfo infoTable(transaction);
    infoTable.OpenContents_DB();
    VellumDB_ContentsSales contentsSales(transaction);
    contentsSales.OpenContents_DB();

    std::vector<VellumDB_contentstable> rows;
    // Several rows can share one contents ID, for instance after repeated downloads, and the loop
    // treats each by its own row ID.
    contents.SelectContentsByColmn(rows, "contents_id", contentsId);
    for (auto& row : rows) {
        // Size and file name are replaced even when the answer lacks them, by 0 and an empty
        // string, unlike the optional fields further down.
        row.file_size = static_cast<std::int32_t>(fields.FileSize.value_or(0));
        row.original_file_name = fields.OriginalFileName.value_or("");
        const auto type = static_cast<int>(VLFormEncoding::leadingInteger(fields.FileType.value_or("")));
        // The type comes from the answer and not from the row, so a rejection falls on the first
        // row, before any info record or sales link is written. The merged sales are part of the
        // transaction by then.
        if (!VellumUtil::isSupportedContentsType(type)) {
            row.delete_flag = 1;
            contents.UpdateData(row);
            return false;
        }
        // The info table uses the content row's own ID as its key, so there is one info record per
        // row, updated if present and inserted otherwise.
        auto existing = infoTable.SelectDataByColumn("id", std::to_string(row.id));
        VellumDB_contentsinfotable record = existing.value_or(VellumDB_contentsinfotable{});
        record.id = row.id;
        // From here on, a field missing from the answer keeps its stored value, while one that is
        // present, even if empty, replaces it.
        if (fields.Title)
            record.title = fields.Title;
        if (fields.Author)
            record.author = fields.Author;
        if (fields.DistributorName)
            record.distributor_name = fields.DistributorName;
        if (fields.DistributorUrl)
            record.distributor_url = fields.DistributorUrl;
        if (fields.Keywords)
            record.keywords = fields.Keywords;
        if (fields.PageCount)
            record.page_count = static_cast<std::int32_t>(*fields.PageCount);
        if (fields.LastAccessDate)
            record.last_access_date = fields.LastAccessDate;
        contents.UpdateData(row);
        if (existing)
            infoTable.UpdateData(record);
        else
            infoTable.InsertData(record);
        // The links are replaced as a set: with 3 and 5 stored and 5 and 8 received, 5 and 8
        // remain. An answer without sales leaves the stored links alone.
        if (!salesIds.empty()) {
            contentsSales.DeleteData(row.id);
            for (std::int32_t salesId : salesIds)
                contentsSales.InsertData({row.id, salesId});
        }
    }
    return true;
}

// Reports last access, last change and deletion of one content, and queues the same values if the
// server did not accept the message. The answer is returned in both cases.
std::shared_ptr<VLDTO> VLServerConnectionWrapper::UpdateContents(const VellumDB_contentstable& row,
                                                                 const VellumDB_contentsinfotable& info)
{
    const auto account = getUserAccountInfo();
    VLEntityContentsInfo record;
    record.DownloadID = row.download_id;
    record.LastAccessDate = info.last_access_date;
    // Both states are spelled out, so the Delete field is sent even for a content that is not
    // deleted.
    record.Delete = row.delete_flag == 1 ? "true" : "false";
    record.LastModify = row.last_modify;
    // The user ID is left empty, so the builder omits it from the message.
    VLPRMSetContents params{"", account.getLibraryID(), account.getAccessCode(), {record}};
    auto answer = send<VLOperationUpdateContents>(params);
    // The server took the message: done, also when it refused this content (nothing to retry).
    // Anything else, a proxy's error page included, did not reach it.
    if (auto update = std::dynamic_pointer_cast<VLDTOUpdateContents>(answer); update && update->isAccepted())
        return answer;

    // Kept for the next flush, one entry per content.
    VellumDB_updateContentsTable queued;
    queued.download_id = row.download_id;
    queued.last_access_date = info.last_access_date;
    queued.last_modify = row.last_modify;
    // The stored flag becomes exactly 1 or 0; a missing flag counts as not deleted.
    queued.delete_flag = row.delete_flag == 1 ? 1 : 0;
    VellumDB_UpdateContents queue(libraryPath());
    queue.OpenContents_DB();
    queue.CreateTable(); // made on first use
    queue.SaveData(queued);
    return answer;
}

// Sends all queued content changes in one message. Entries are read but stay in the queue during
// the exchange, so a failure needs no restoring; only those confirmed by isDelivered are removed.
// Null means the queue was empty.
std::shared_ptr<VLDTO> VLServerConnectionWrapper::OfflineUpdateContents()
{
    std::vector<VellumDB_updateContentsTable> entries;
    {
        // The queue object lives only inside this block, so it is gone before the request blocks.
        VellumDB_UpdateContents queue(libraryPath());
        queue.OpenContents_DB();
        queue.CreateTable();
        queue.GetAllData(entries);
    }
    if (entries.empty())
        return nullptr;
    const auto account = getUserAccountInfo();
    VLPRMSetContents params{"", account.getLibraryID(), account.getAccessCode(), {}};
    for (const auto& entry : entries) {
        VLEntityContentsInfo record;
        record.DownloadID = entry.download_id;
        record.LastAccessDate = entry.last_access_date;
        // The same spelling of the flag as in UpdateContents, so a change sent late reads like one
        // sent at once.
        record.Delete = entry.delete_flag == 1 ? "true" : "false";
        record.LastModify = entry.last_modify;
        params.DownloadContents.push_back(std::move(record));
    }
    auto answer = send<VLOperationUpdateContents>(params);
    auto update = std::dynamic_pointer_cast<VLDTOUpdateContents>(answer);
    if (!update || !update->isAccepted())
        return answer; // nothing reached the server: every entry stays for the next flush

    // Only what the server took leaves the queue, and only as it was sent: an entry changed
    // again while the message was under way holds a change the server has not seen.
    VellumDB_UpdateContents queue(libraryPath());
    queue.OpenContents_DB();
    for (const auto& entry : entries)
        if (update->isDelivered(entry.download_id.value_or("")))
            queue.DeleteIfUnchanged(entry);
    return answer;
}
// Retries what earlier calls could not deliver. The answers are not looked at here: each step
// keeps its own undelivered data for the next run, and a failure in one answer does not stop the
// following steps.
void VLServerConnectionWrapper::SendOfflineLog()
{
    OfflineUpdateContents();
    SendUnregisteredLabels(libraryPath());
    // After the labels: a content filed under a new label needs that label on the server.
    OfflineUpdateContentsLabel();
}

// Sends the labels not yet registered in the given database and marks those the server took. Null
// means that the table is missing or no label is waiting.
std::shared_ptr<VLDTO> VLServerConnectionWrapper::SendUnregisteredLabels(const std::string& libraryDBPath)
{
    std::vector<VellumDB_labeltable> pending;
    {
        VellumDB_Label labels(libraryDBPath);
        labels.OpenContents_DB();
        // Without this check the query below would run against a table that does not exist.
        if (!labels.TableIsExisting("library_label"))
            return nullptr;
        labels.SelectDataArrayByColumn(pending, "registerd", "0");
    }
    // SetLabelWithList filters the trash label too, but this same list goes to
    // MarkLabelsRegistered, which would otherwise mark a row that was not sent.
    std::erase_if(pending, [](const VellumDB_labeltable& row) {
        return row.label_id == std::optional<std::string>(kTrashLabelID);
    });
    if (pending.empty())
        return nullptr;
    // In the order they were made, so that the server ends on the newest state of each.
    std::stable_sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
        // Compares the dates as text, so the order is by time only if their format sorts that way.
        // Rows without a date come first, and equal dates keep their order.
        return a.last_modify.value_or("") < b.last_modify.value_or("");
    });
    auto answer = SetLabelWithList(pending);
    MarkLabelsRegistered(libraryDBPath, pending, answer);
    return answer;
}

// Marks the sent labels as registered, except those the server refused by ID. It does so only for
// an answer that is known to belong to a label message; otherwise every row stays pending.
void VLServerConnectionWrapper::MarkLabelsRegistered(const std::string& libraryDBPath,
                                                     const std::vector<VellumDB_labeltable>& sent,
                                                     const std::shared_ptr<VLDTO>& answer)
{
    if (!answer || answer->isConnectionError())
        return;
    std::vector<SetLabelErrorInfo> refused;
    // Type, API name and status must all match. Both the full success and the partial one count,
    // as the error list then names what was refused.
    if (auto set = std::dynamic_pointer_cast<VLDTOSetLabel>(answer);
        set && set->getAPIName() == std::optional<std::string>("SetLabel") &&
        (set->hasStatus(WebLibStatus::kSetLabelOk) || set->hasStatus(WebLibStatus::kSetLabelSomeRefused)))
        refused = set->getErrorInfo();
    else if (auto update = std::dynamic_pointer_cast<VLDTOUpdateLabel>(answer);
             update && update->getAPIName() == std::optional<std::string>("UpdateLabel") &&
             (update->hasStatus(WebLibStatus::kUpdateLabelOk) ||
              update->hasStatus(WebLibStatus::kUpdateLabelSomeRefused)))
        refused = update->getErrorInfo();
    else
        return; // not the server's answer to the message: nothing is known to have arrived
    // The database is opened only now, after every path that would change nothing has returned.
    VellumDB_Label labels(libraryDBPath);
    labels.OpenContents_DB();
    for (const auto& row : sent) {
        const std::string labelId = row.label_id.value_or("");
        // With labels A, B and C sent and B refused, A and C are marked and B stays unregistered,
        // so SendUnregisteredLabels picks it up again.
        const bool wasRefused = std::any_of(refused.begin(), refused.end(),
                                            [&](const SetLabelErrorInfo& error) { return error.LabelID == labelId; });
        // The row is passed as it was sent, so that a label edited during the exchange can be told
        // from the state the server received.
        if (!wasRefused)
            labels.MarkRegisteredIfUnchanged(row);
    }
}
