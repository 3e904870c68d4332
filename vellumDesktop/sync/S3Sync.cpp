/*
 * Synchronises the local library with the web library: it registers local contents on the first
 * run, merges the server's labels, sales and contents, and then exchanges the reading state. The
 * merge works on a copy of the database that takes the live one's place only if the live one has
 * not changed meanwhile; otherwise it is repeated on a fresh copy from the answers already
 * received. Contents arrive in pages, one being merged on a helper thread while the next is
 * fetched. The last synchronisation date is written after the pages, so a run that stops earlier
 * leaves the old date in force. Some methods run the same merge steps directly on a database given
 * by its path.
 */
#include "sync/S3Sync.h"

#include <filesystem>
#include <future>
#include <sqlite3.h>

#include "sync/ContentsFileNames.h"
#include "database/LibraryRunLock.h"
#include "sync/LiveDatabaseSwap.h"
#include "sync/ReadingStateSync.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "common/QNProgress.h"
#include "common/QNUtilFile.h"
#include "protocol/SalesIconFiles.h"
#include "sync/ServerPageSpool.h"
#include "protocol/VLDTOGetContents.h"
#include "protocol/VLDTOGetLabel.h"
#include "protocol/VLDTOGetSales.h"
#include "protocol/VLDTOSetContents.h"
#include "protocol/VLDTOSetLabel.h"
#include "protocol/VLFormEncoding.h"
#include "protocol/VLSalesMerge.h"
#include "protocol/VLServerConnectionWrapper.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDBUtil.h"
#include "database/VellumDB_CloudCopy.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsDBInfo.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsSales.h"
#include "database/VellumDB_ContentsTag.h"
#include "database/VellumDB_Label.h"
#include "database/VellumDB_Sales.h"
#include "database/VellumDBTransaction.h"
#include "common/VellumUtilFile.h"
#include "common/VellumUtilPath.h"
#include "common/WebLibVocabulary.h"

namespace {

std::string lower(std::string text)
{
    // The cast matters for bytes above 127: where char is signed they are negative, and
    // std::tolower() is undefined for such values.
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A missing flag counts as false; "TRUE" and "True" count as true, while "1" does not.
bool isTrue(const std::optional<std::string>& flag)
{
    return flag && lower(*flag) == "true";
}

std::int32_t toInt(const std::string& text)
{
    return static_cast<std::int32_t>(VLFormEncoding::leadingInteger(text));
}

// Opens a table of the database. A working copy is scratch until it is flushed and swapped in
// as a whole (a crash before that discards it), so its statements need neither wait for the disk
// one by one nor keep a journal file.
bool isWorkingCopy(const std::string& path)
{
    // Compares text, not files: the path must be put together exactly as in SyncServerDBProcess().
    // The same file spelled otherwise would be handled like the live database, with the durable
    // settings.
    return path == S3SyncStorage::ContentsFolder() + "/" + S3Sync::kWorkingCopyName;
}

void openTable(VellumDB& table)
{
    sqlite3* handle = table.OpenContents_DB();
    // These settings belong to a connection and are not stored in the file, so they are set anew
    // for each table object opened on the working copy.
    if (isWorkingCopy(table.path()))
        sqlite3_exec(handle, "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY", nullptr, nullptr, nullptr);
}

// The contents-information record registration sends for a content, without its download ID
// (the caller decides its global form).
VLEntityContentsInfo registrationRecord(const VellumDB_contentstable& row,
                                        const std::optional<VellumDB_contentsinfotable>& info,
                                        const std::optional<VellumDB_labeltable>& label, const std::string& folder)
{
    VLEntityContentsInfo record;
    record.ContentsID = row.contents_id;
    record.FileType = row.file_type;
    record.LastModify = row.last_modify;
    // A content may lack an information row or a label; the fields concerned then stay at their
    // defaults, and the record is sent all the same.
    if (info) {
        record.DownloadDate = info->download_date;
        record.LastAccessDate = info->last_access_date;
        record.Title = info->title;
        record.Author = info->author;
        record.Keywords = info->keywords;
        record.DistributorName = info->distributor_name;
        record.DistributorUrl = info->distributor_url;
    }
    // Only a plain file name is looked up: a copy from elsewhere cannot make this probe other paths.
    record.Downloaded = row.file_name && VellumUtil::IsPlainFileName(*row.file_name) &&
                                QNUtil::fileExists(folder + "/" + *row.file_name)
                            ? "true"
                            : "false";
    if (label) {
        record.LabelID = label->label_id;
        record.LabelName = label->name;
        record.LabelLastModify = label->last_modify;
    }
    return record;
}

} // namespace

std::string S3Sync::LibraryPath()
{
    return *VellumUtil::GetFilePath(VellumUtil::LibraryDB, true);
}

// The lock lasts as long as the returned object, so callers keep it in a local variable until
// their last step; an exception releases it as well. The callback uses this object, which
// therefore has to outlive the lock.
std::unique_ptr<LibraryRunLock> S3Sync::TakeLibrary()
{
    return std::make_unique<LibraryRunLock>(
        [this] { VellumUtil::ProgressUpdate(progress(), 0, LibraryRunLock::kWaitingMessageKey, true); });
}

bool S3Sync::UploadProcess()
{
    const auto library = TakeLibrary();
    VellumUtil::ProgressUpdate(progress(), 10, "VLS3SyncUploadContents", true);
    // The date is stored at the end of a successful merge, so a missing one means that no merge
    // has been completed here. After a first run that failed, the registration is therefore done
    // again.
    if (!VellumDBUtil::GetDBInfoTableData_LastSyncDate(LibraryPath()))
        RegistContentsData();
    UploadLocalContents();
    // The temporary files go whether or not the merge succeeded, so the result is held until after
    // the cleanup.
    const bool merged = SyncServerDBProcess();
    DeleteTempFile();
    if (merged)
        ExchangeReadingState();
    return merged;
}

// Differs from UploadProcess() in sending no local files and in fetching thumbnails at the end.
// Those are looked up in the live database, so they must wait until the merged copy has taken its
// place.
bool S3Sync::DownloadProcess()
{
    const auto library = TakeLibrary();
    if (!VellumDBUtil::GetDBInfoTableData_LastSyncDate(LibraryPath()))
        RegistContentsData();
    const bool merged = SyncServerDBProcess();
    DeleteTempFile();
    if (!merged)
        return false;
    ExchangeReadingState();
    VellumUtil::ProgressUpdate(progress(), 10, "VLS3SyncDownloadThumb", true);
    DownloadS3Thumbnail(LibraryPath());
    VellumUtil::ProgressUpdate(progress(), 100, "VLS3SyncComplete", false);
    return true;
}

// The outcome is dropped on purpose: a reading state that could not be exchanged does not turn a
// successful merge into a failed run. A cancel is still thrown through to the caller.
void S3Sync::ExchangeReadingState()
{
    // After the merge, so that contents new to this computer keep their reading state.
    ReadingStateSync(*this, LocalReadingState()).Run(LibraryPath());
}

// Registers the contents of the account's cloud copy first, when there is a usable one, and then
// those of the local library. Without a cloud copy only the second part happens.
void S3Sync::RegistContentsData()
{
    const std::string cloudCopy = ContentsFolder() + "/contents_s3";
    // Removes what an interrupted run may have left, then creates the file with owner-only rights
    // before the download is given its path.
    QNUtil::removeFileIfExist(cloudCopy);
    QNUtil::createFileWithDirectory(cloudCopy, QNUtil::createFileAttr(0600), QNUtil::createFileAttr(0700));
    VellumUtil::ProgressUpdate(progress(), 40, "VLS3SyncDownloadDatabase", false);
    try {
        if (GetObjectFromS3(S3GetDatabase, userId(), cloudCopy)) {
            VellumUtil::ProgressUpdate(progress(), 60, "VLS3SyncUploadDatabase", false);
            // The copy is read, never written: a copy that is no library database is left where
            // it is and does not keep this library from synchronising; a damaged or hostile one
            // ends the run with the reason, and stays in storage as it is.
            VellumDB_CloudCopy copy(cloudCopy, CloudCopyLimits());
            if (copy.IsLibraryDatabase()) {
                // The order matters: if the registration throws, the copy is still in storage and
                // a later run can register it again.
                RegistCloudCopy(copy.ReadRegistrationRows());
                BackupAndDeleteDatabaseOnS3();
            }
        }
    } catch (...) {
        // The database object was closed when its block was left, so the file is no longer in use
        // when it is removed here or after the block.
        QNUtil::removeFileIfExist(cloudCopy);
        throw;
    }
    QNUtil::removeFileIfExist(cloudCopy);
    registAllContents(LibraryPath());
    VellumUtil::ProgressUpdate(progress(), 100, "VLS3SyncComplete", false);
}

VellumDBDetail::DatabaseConnection::WorkLimits S3Sync::CloudCopyLimits() const
{
    VellumDBDetail::DatabaseConnection::WorkLimits limits;
    limits.cancel = cancelFlag();
    return limits;
}

void S3Sync::RegistCloudCopy(const RegistrationRows& copy)
{
    const std::string folder = ContentsFolder();
    // Without contents there is neither an account lookup nor a request; the labels below are sent
    // independently of that.
    if (!copy.contents.empty()) {
        const auto account = VLServerConnectionWrapper::getUserAccountInfo();
        VLPRMSetContents params{account.getUserID(), account.getLibraryID(), account.getAccessCode(), {}};
        for (const auto& content : copy.contents) {
            VLEntityContentsInfo record = registrationRecord(content.row, content.info, content.label, folder);
            // A global_id of 1 marks a download ID already in its global form. Any other value
            // means the ID is converted with the account's user ID first, as registAllContents()
            // does for local rows.
            record.DownloadID = content.row.global_id == 1
                                    ? content.row.download_id
                                    : ConvertDownloadID(content.row.download_id.value_or(""), account.getUserID());
            params.DownloadContents.push_back(std::move(record));
        }
        // Refused records need no note: the copy is not kept, and the server lists what it took.
        VLServerConnectionWrapper::SetContents(params, false);
    }
    if (!copy.labels.empty())
        VLServerConnectionWrapper::SetLabelWithList(copy.labels);
}

void S3Sync::registAllContents(const std::string& libraryDBPath)
{
    int version = 0;
    std::vector<VellumDB_contentstable> rows;
    {
        // The block closes this connection before the ones below are opened. A database without
        // the contents table ends the whole method, so its labels are not sent either.
        VellumDB_Contents contents(libraryDBPath);
        contents.OpenContents_DB();
        version = contents.GetDBVersion();
        if (!contents.TableIsExisting("library_contents"))
            return;
        // Databases below version 6 send every row; from version 6 on only rows whose registerd is
        // 0 are sent, so registered contents are not sent again.
        if (version < 6)
            contents.GetAllData(rows);
        else
            contents.SelectContentsByColmn(rows, "registerd", "0");
    }
    const std::string folder = ContentsFolder();
    if (!rows.empty()) {
        const auto account = VLServerConnectionWrapper::getUserAccountInfo();
        VLPRMSetContents params{account.getUserID(), account.getLibraryID(), account.getAccessCode(), {}};
        VellumDB_Contents contents(libraryDBPath);
        contents.OpenContents_DB();
        VellumDB_ContentsInfo infos(libraryDBPath);
        infos.OpenContents_DB();
        VellumDB_ContentsTag tags(libraryDBPath);
        tags.OpenContents_DB();
        VellumDB_Label labels(libraryDBPath);
        labels.OpenContents_DB();
        for (auto& row : rows) {
            // A label is attached only when the content has a tag row with a label ID and that
            // label exists; otherwise the record goes without label fields.
            std::optional<VellumDB_labeltable> label;
            if (auto tag = tags.SelectDataByColumn("id", std::to_string(row.id)); tag && tag->label_id)
                label = labels.SelectDataByColumn("label_id", *tag->label_id);
            VLEntityContentsInfo record =
                registrationRecord(row, infos.SelectDataByColumn("id", std::to_string(row.id)), label, folder);
            // The converted ID and the mark are stored together by the UpdateData() below. A row
            // with global_id 0 is converted once and set to 1, and a later run sends its ID
            // unchanged instead of converting it a second time.
            if (row.global_id != 1) {
                row.download_id = ConvertDownloadID(row.download_id.value_or(""), account.getUserID());
                row.global_id = 1;
            }
            record.DownloadID = row.download_id;
            params.DownloadContents.push_back(std::move(record));
            row.registerd = 1;
            row.last_modify = VellumDB::CurrentUTCTime();
            contents.UpdateData(row);
        }
        auto answer =
            std::dynamic_pointer_cast<VLDTOSetContents>(VLServerConnectionWrapper::SetContents(params, false));
        // Rows were marked as registered before sending; the refused ones go back to 0 so that the
        // next registration selects them again. They are found by the converted download ID, which
        // is the form just stored and sent.
        if (answer) {
            for (const auto& refused : answer->getErrorInfo()) {
                if (auto row = contents.SelectDataByColumn("download_id", refused.DownloadID)) {
                    row->registerd = 0;
                    contents.UpdateData(*row);
                }
            }
        }
    }

    if (version >= 6) {
        // Each label leaves registerd = 0 only once the server has accepted it.
        VellumDB_Label labels(libraryDBPath);
        labels.OpenContents_DB();
        if (labels.TableIsExisting("library_label"))
            VLServerConnectionWrapper::SendUnregisteredLabels(libraryDBPath);
        return;
    }
    // Below version 6 all labels go in one list, whatever their state. They are read in a block of
    // their own, so the database is closed before the request is made.
    std::vector<VellumDB_labeltable> labelRows;
    {
        VellumDB_Label labels(libraryDBPath);
        labels.OpenContents_DB();
        if (!labels.TableIsExisting("library_label"))
            return;
        labels.GetAllData(labelRows);
    }
    if (!labelRows.empty())
        VLServerConnectionWrapper::SetLabelWithList(labelRows);
}

// True only when a merged copy has replaced the live database. False means that the server did not
// answer as expected, the run was cancelled, or the live database had changed at every try; the
// live data then stays as it was apart from the offline queue.
bool S3Sync::SyncServerDBProcess()
{
    // Cleared for each run and set only when the last permitted try fails. This lets a caller tell
    // a busy library from a server that gave no usable answer, though both return false.
    m_liveKeptChanging = false;
    const std::string live = LibraryPath();
    const std::string work = ContentsFolder() + "/" + kWorkingCopyName;
    // The offline queue lives in the live database: sent before the snapshot, so that emptying
    // it is part of what the working copy starts from.
    VLServerConnectionWrapper::SendOfflineLog();
    // The server's changes are fetched once: it counts what it has sent as known to this
    // library, so a second request would no longer list new contents as new. The pages of the
    // contents list go into the first working copy as they arrive and onto disk, from where a
    // merge on a fresh copy reads them again.
    const auto since = VellumDBUtil::GetDBInfoTableData_LastSyncDate(live);
    // Labels and sales are fetched before the copy is taken, so these requests do not lengthen the
    // time in which a change to the live database would spoil the copy. Every try uses the same
    // answers.
    ServerChanges changes;
    if (!FetchServerChanges(since, changes))
        return false;
    ServerPageSpool pages(work + ".pages");
    LiveDatabaseSwap swap(live);
    for (int attempt = 0; attempt < kMergeTries && !isCancelled(); ++attempt) {
        // Each try starts from a fresh copy, since the live database has gained changes that the
        // previous copy lacks.
        swap.TakeWorkingCopy(work);
        // The name source was made for the previous copy. Each copy has the same path, so the path
        // check in MergeContentsPage() would not notice the exchange and would go on using the old
        // one.
        m_newFileNames.reset();
        try {
            ApplyServerChanges(work, changes);
            PrepareContentsTables(work);
            if (attempt == 0) {
                // The function runs on the helper thread of FetchContentsPages(), one page at a
                // time, so the spool and the name source need no lock. The answer is spooled
                // before it is merged, so a further try has every page the first one merged.
                const bool fetched = FetchContentsPages(since, changes, [&](const VLDTOGetContents& page) {
                    pages.append(page.getResponseXML());
                    MergeContentsPage(work, page);
                });
                // The copy may already hold some of the pages; it is dropped, and the live
                // database has seen none of them.
                if (!fetched) {
                    QNUtil::removeFileIfExist(work);
                    return false;
                }
            } else {
                pages.forEach([&](const std::string& answer) {
                    MergeContentsPage(work, *VLDTOGetContents::initWithResultString(answer));
                });
            }
            // Has to follow the pages, because they bring the date. It is written to the working
            // copy, so the date and the merged rows take effect together when the copy is swapped
            // in.
            StoreLastSyncDate(work, changes);
        } catch (...) {
            QNUtil::removeFileIfExist(work);
            throw;
        }
        OnWorkingCopyMerged(attempt);
        if (swap.ReplaceIfUnchanged(work)) {
            // Icons of addresses that changed or of entries that went are no longer named.
            SalesIconFiles::RemoveUnnamedIcons(live);
            VellumUtil::ProgressUpdate(progress(), 100, "VLS3SyncComplete", false);
            return true;
        }
        // With three tries, for example, attempts 0 and 1 leave it false and attempt 2 sets it, as
        // 2 + 1 equals 3.
        m_liveKeptChanging = attempt + 1 == kMergeTries;
    }
    // Reached when the tries are used up or a cancel was seen between two of them.
    QNUtil::removeFileIfExist(work);
    return false;
}

// Merges straight into the given database, without a working copy or a further try. Pages
// committed before a failure stay in it, but the date is not moved on, so the next run asks from
// the old date again.
bool S3Sync::syncServerContents(const std::string& libraryDBPath)
{
    const auto since = VellumDBUtil::GetDBInfoTableData_LastSyncDate(libraryDBPath);
    ServerChanges changes;
    if (!FetchServerChanges(since, changes))
        return false;
    ApplyServerChanges(libraryDBPath, changes);
    PrepareContentsTables(libraryDBPath);
    if (!FetchContentsPages(since, changes,
                            [&](const VLDTOGetContents& page) { MergeContentsPage(libraryDBPath, page); }))
        return false;
    StoreLastSyncDate(libraryDBPath, changes);
    return true;
}

// Gives true only when both answers have the expected type and status; a null answer or one of
// another type fails the cast and is treated like a bad status. After false, `changes` may be half
// filled and must not be applied.
bool S3Sync::FetchServerChanges(const std::optional<std::string>& lastSyncDate, ServerChanges& changes)
{
    changes.labels =
        std::dynamic_pointer_cast<VLDTOGetLabel>(VLServerConnectionWrapper::GetServerLabelList(lastSyncDate));
    if (!changes.labels || !changes.labels->hasStatus(WebLibStatus::kGetLabelOk))
        return false;
    changes.sales =
        std::dynamic_pointer_cast<VLDTOGetSales>(VLServerConnectionWrapper::GetServerSalesList(lastSyncDate));
    return changes.sales && changes.sales->hasStatus(WebLibStatus::kGetSalesOk);
}

bool S3Sync::FetchContentsPages(const std::optional<std::string>& lastSyncDate, ServerChanges& changes,
                                const std::function<void(const VLDTOGetContents& page)>& take)
{
    // Page N is merged on a helper thread while page N+1 is fetched on this one, so the run costs
    // about the larger of the two rather than their sum. Fetching stays here because the
    // connection to the web library is kept per thread; at most two pages are held at a time.
    std::future<void> merging;
    // get() waits and also rethrows here whatever the merge threw. It leaves the future invalid,
    // so another call before the next page is started does nothing.
    const auto finishMerge = [&merging] {
        if (merging.valid())
            merging.get();
    };
    std::int64_t offset = 0;
    for (;;) {
        // Waits for the running merge before returning, so the caller can remove the database file
        // without a thread still writing to it.
        if (isCancelled()) {
            finishMerge();
            return false;
        }
        std::shared_ptr<VLDTOGetContents> page = std::dynamic_pointer_cast<VLDTOGetContents>(
            VLServerConnectionWrapper::GetServerContentsList(lastSyncDate, static_cast<int>(offset)));
        const bool answered = page && (page->hasStatus(WebLibStatus::kGetContentsMorePages) ||
                                       page->hasStatus(WebLibStatus::kGetContentsLastPage));
        const bool more = answered && page->hasStatus(WebLibStatus::kGetContentsMorePages);
        // Done before the answer is judged: an error of the earlier merge is raised even when this
        // page is bad, and two merges cannot overlap or change places.
        finishMerge();
        if (!answered)
            return false;
        // A server that asks for more without moving on would never let the run end.
        if (more && page->getOffset() <= offset)
            return false;
        // The offset and the date are taken before the page is moved into the task below. Starting
        // at 0, a page that reports 100 makes the next request ask from 100; another "more" that
        // still reports 100 would end the run.
        offset = page->getOffset();
        // The date of the latest page that carries one is kept; a page without a date leaves the
        // earlier value.
        if (page->getLastSyncDate())
            changes.lastSyncDate = page->getLastSyncDate();
        // The task owns the page but only refers to `take`. That holds because this method does
        // not end while a merge runs: even if the next fetch throws, the destructor of a future
        // from std::async waits for its task.
        merging = std::async(std::launch::async, [&take, page = std::move(page)] { take(*page); });
        if (!more) {
            finishMerge();
            return true;
        }
    }
}

// Needs a FetchServerChanges() that returned true, since both answers are used without a check.
void S3Sync::ApplyServerChanges(const std::string& libraryDBPath, const ServerChanges& changes)
{
    MergeLabels(libraryDBPath, *changes.labels);
    MergeSales(libraryDBPath, changes.sales->getSalesList());
}

void S3Sync::StoreLastSyncDate(const std::string& libraryDBPath, const ServerChanges& changes)
{
    VellumDB_ContentsDBInfo info(libraryDBPath);
    openTable(info);
    info.CreateTable();
    // When no page brought a date, this computer's current UTC time is stored instead, so the
    // entry is present after any successful merge.
    const std::string date = changes.lastSyncDate.value_or(VellumDB::CurrentUTCTime());
    if (info.SelectDataFromName("LastSyncDate"))
        info.UpdateData({"LastSyncDate", date});
    else
        info.InsertData({"LastSyncDate", date});
}

bool S3Sync::SendGetLabel(const std::string& libraryDBPath, const std::optional<std::string>& lastSyncDate)
{
    auto answer = std::dynamic_pointer_cast<VLDTOGetLabel>(VLServerConnectionWrapper::GetServerLabelList(lastSyncDate));
    if (!answer || !answer->hasStatus(WebLibStatus::kGetLabelOk))
        return false;
    MergeLabels(libraryDBPath, *answer);
    return true;
}

bool S3Sync::SendGetSales(const std::string& libraryDBPath, const std::optional<std::string>& lastSyncDate)
{
    auto answer = std::dynamic_pointer_cast<VLDTOGetSales>(VLServerConnectionWrapper::GetServerSalesList(lastSyncDate));
    if (!answer || !answer->hasStatus(WebLibStatus::kGetSalesOk))
        return false;
    MergeSales(libraryDBPath, answer->getSalesList());
    return true;
}

// The date is handed to the caller and not stored, and it is left unchanged when no page brought
// one. The tables have to be created first, because MergeContentsPage() opens them without
// creating them.
bool S3Sync::SendGetContents(const std::string& libraryDBPath, const std::optional<std::string>& lastSyncDate,
                             std::optional<std::string>& newLastSyncDate)
{
    ServerChanges changes;
    PrepareContentsTables(libraryDBPath);
    if (!FetchContentsPages(lastSyncDate, changes,
                            [&](const VLDTOGetContents& page) { MergeContentsPage(libraryDBPath, page); }))
        return false;
    if (changes.lastSyncDate)
        newLastSyncDate = changes.lastSyncDate;
    return true;
}

void S3Sync::MergeLabels(const std::string& libraryDBPath, const VLDTOGetLabel& answer)
{
    VellumDB_ContentsDBInfo info(libraryDBPath);
    openTable(info);
    info.CreateTable();
    VellumDB_Label labels(libraryDBPath);
    openTable(labels);
    labels.CreateTable();
    for (const auto& record : answer.getLabelList()) {
        auto row = labels.SelectDataByColumn("label_id", record.LabelID);
        const bool exists = row.has_value();
        // A change made here that the server has not accepted yet is newer than anything the
        // server can know of: it stays, and goes to the server with the next offline flush.
        if (exists && row->registerd == 0)
            continue;
        // Starting from the existing row keeps the columns that the server's record does not set,
        // among them the row's own key. An unknown label starts from an empty row.
        VellumDB_labeltable label = row.value_or(VellumDB_labeltable{});
        label.label_id = record.LabelID;
        label.name = record.Name;
        label.last_modify = record.LastModify;
        // Exactly "true", letter case counting, unlike a content's Delete (isTrue): the two
        // messages define their flags differently, and deleting a label on a looser reading would
        // take the filing of its contents with it.
        label.delete_flag = record.DeleteFlag == "true" ? 1 : 0;
        // Marks the row as agreeing with the server. Left at 0, the check above would take it for
        // an unsent local change and skip every later answer for it.
        label.registerd = 1;
        if (exists)
            labels.UpdateData(label);
        else
            labels.InsertData(label);
    }
}

// Takes the records of the separate sales list; those that come inside a contents page go through
// the same VLMergeSalesRecord(), so both sources follow one rule.
void S3Sync::MergeSales(const std::string& libraryDBPath, const std::vector<VLEntitySales>& records)
{
    VellumDB_ContentsDBInfo info(libraryDBPath);
    openTable(info);
    info.CreateTable();
    VellumDB_Sales sales(libraryDBPath);
    openTable(sales);
    sales.CreateTable();
    for (const auto& record : records)
        VLMergeSalesRecord(sales, record);
}

// Must run before the first page is merged. The five tables are created in one transaction, and on
// the working copy it uses the scratch setting.
void S3Sync::PrepareContentsTables(const std::string& libraryDBPath)
{
    VellumDBTransaction transaction(libraryDBPath, isWorkingCopy(libraryDBPath)
                                                       ? VellumDBTransaction::Durability::Scratch
                                                       : VellumDBTransaction::Durability::Durable);
    VellumDB_Contents(transaction).CreateTable();
    VellumDB_ContentsInfo(transaction).CreateTable();
    VellumDB_ContentsTag(transaction).CreateTable();
    VellumDB_ContentsSales(transaction).CreateTable();
    VellumDB_Sales(transaction).CreateTable();
    transaction.Commit();
}

// Merges one page in a single transaction: new contents first, then updates, then sales records.
// The commit is the last step, so contents are not committed without their information, tag and
// sales rows.
void S3Sync::MergeContentsPage(const std::string& libraryDBPath, const VLDTOGetContents& answer)
{
    // A working copy is scratch until it is swapped in as a whole; the live database keeps
    // every page's transaction durable.
    VellumDBTransaction transaction(libraryDBPath, isWorkingCopy(libraryDBPath)
                                                       ? VellumDBTransaction::Durability::Scratch
                                                       : VellumDBTransaction::Durability::Durable);
    VellumDB_Contents contents(transaction);
    VellumDB_ContentsInfo infos(transaction);
    VellumDB_ContentsTag tags(transaction);
    VellumDB_ContentsSales links(transaction);
    VellumDB_Sales sales(transaction);
    // Kept from page to page and rebuilt only when the database path changes or
    // SyncServerDBProcess() has reset it.
    if (!m_newFileNames || m_newFileNamesOf != libraryDBPath) {
        m_newFileNames = std::make_shared<ContentsFileNames>(ContentsFolder(), [] { return RandomHex(4); });
        m_newFileNamesOf = libraryDBPath;
    }

    // IDs that convert to 0 are left out: the list {"7", "0"} inserts one link, to 7.
    auto linkSales = [&links](std::int32_t id, const std::vector<std::string>& salesIds) {
        for (const auto& salesId : salesIds)
            if (const auto value = toInt(salesId); value != 0)
                links.InsertData({id, value});
    };

    for (const auto& record : answer.getContentsNewList().value_or(std::vector<VLEntityContentsInfo>{})) {
        // A content already here is left alone, so a page that is merged again after an
        // interrupted run adds no second row. A later entry with the same download ID within the
        // page is skipped too.
        if (contents.SelectDataByColumn("download_id", record.DownloadID.value_or("")))
            continue;
        VellumDB_contentstable row;
        row.contents_id = record.ContentsID;
        row.download_id = record.DownloadID;
        row.original_file_name = record.OriginalFileName;
        row.file_type = record.FileType;
        row.last_modify = record.LastModify;
        row.file_size = static_cast<std::int32_t>(record.FileSize.value_or(0));
        // The name on disk is made here and not taken from the server's record; the server's
        // original name is only stored as a column.
        row.file_name = m_newFileNames->Take(transaction);
        row.delete_flag = isTrue(record.Delete) ? 1 : 0;
        row.registerd = 1;
        row.global_id = 1;
        row.contents_url = record.ContentsUrl;
        row.thumb_url = record.ThumbUrl;
        // The related rows use the id the insert assigned, also after rows were removed.
        const std::int32_t id = contents.InsertData(row);
        VellumDB_contentsinfotable info;
        info.id = id;
        info.title = record.Title;
        info.author = record.Author;
        info.distributor_name = record.DistributorName;
        info.distributor_url = record.DistributorUrl;
        info.keywords = record.Keywords;
        info.page_count = static_cast<std::int32_t>(record.PageCount.value_or(0));
        info.download_date = record.DownloadDate;
        info.last_access_date = record.LastAccessDate;
        info.thumb_filename = m_newFileNames->Take(transaction);
        infos.InsertData(info);
        // "0" stands for "no label", while a missing or empty ID says nothing about it. For a new
        // content the deletion matters only if a tag row with the same id was left from a content
        // removed earlier.
        if (record.LabelID && !record.LabelID->empty()) {
            if (*record.LabelID == "0")
                tags.DeleteData("id", std::to_string(id));
            else
                tags.InsertData({id, record.LabelID});
        }
        if (record.SalesIDs)
            linkSales(id, *record.SalesIDs);
    }

    for (const auto& record : answer.getContentsUpdateList().value_or(std::vector<VLEntityContentsInfo>{})) {
        std::vector<VellumDB_contentstable> matches;
        contents.SelectContentsByColmn(matches, "download_id", record.DownloadID.value_or(""));
        // An update for a content this library does not hold is ignored; only the list of new
        // contents creates rows.
        if (matches.empty())
            continue;
        auto row = matches.front();
        // From here on only fields present in the record are written; an absent one keeps the
        // local value. Delete, for instance, gives 1 for "True" and 0 for "false", and when absent
        // leaves delete_flag as it was.
        if (record.LastModify)
            row.last_modify = record.LastModify;
        if (record.Delete)
            row.delete_flag = isTrue(record.Delete) ? 1 : 0;
        row.registerd = 1;
        if (record.ContentsUrl)
            row.contents_url = record.ContentsUrl;
        if (record.ThumbUrl)
            row.thumb_url = record.ThumbUrl;
        contents.UpdateData(row);
        // A content without an information row does not get one here. The page count, download
        // date and thumbnail name are not touched by an update.
        if (auto info = infos.SelectDataByColumn("id", std::to_string(row.id))) {
            if (record.Title)
                info->title = record.Title;
            if (record.Author)
                info->author = record.Author;
            if (record.DistributorName)
                info->distributor_name = record.DistributorName;
            if (record.DistributorUrl)
                info->distributor_url = record.DistributorUrl;
            if (record.Keywords)
                info->keywords = record.Keywords;
            if (record.LastAccessDate)
                info->last_access_date = record.LastAccessDate;
            infos.UpdateData(*info);
        }
        // As for new contents, "0" removes the label, but here an existing one is replaced. A
        // missing or empty ID keeps the present label.
        if (record.LabelID && !record.LabelID->empty()) {
            if (*record.LabelID == "0")
                tags.DeleteData("id", std::to_string(row.id));
            else
                tags.UpdateData({row.id, record.LabelID});
        }
        // A list with entries replaces all links of the content, which is why the old ones go
        // first: links 3 and 7 with a new list {"7", "9"} end as 7 and 9. An empty or missing list
        // keeps the links.
        if (record.SalesIDs && !record.SalesIDs->empty()) {
            links.DeleteData(row.id);
            linkSales(row.id, *record.SalesIDs);
        }
    }

    // Part of the same transaction as the links above, so both are committed together.
    for (const auto& record : answer.getSalesList().value_or(std::vector<VLEntitySales>{}))
        VLMergeSalesRecord(sales, record);
    transaction.Commit();
}

void S3Sync::UpdateDownloadID(const std::string& libraryDBPath)
{
    VellumDBStartup::UpdateDownloadID(libraryDBPath);
}

std::string S3Sync::ConvertDownloadID(const std::string& downloadId, const std::string& userId)
{
    return VellumUtil::ConvertDownloadID(downloadId, userId);
}

// Turns the listed codes into an exception with a localized text and passes every other error on
// unchanged. The code is kept, so callers that test it still work after the translation; the name
// becomes kHttp whatever it was before.
QNException S3Sync::LocalizeStorageError(const QNException& error)
{
    // The codes are the storage service's own statuses, whichever layer raised them.
    const char* key = nullptr;
    switch (error.code()) {
    case 50010:
        key = "VLErrS3InvalidParam";
        break;
    case 50011:
        key = "VLErrS3ServiceStop";
        break;
    case 50012:
        key = "VLErrS3Maintenance";
        break;
    case 50099:
        key = "VLErrS3InternalErr";
        break;
    default:
        return error;
    }
    return QNException(QNExceptionName::kHttp, error.code(),
                       QNBundle::mainBundle()->localizedString(key, std::nullopt));
}
