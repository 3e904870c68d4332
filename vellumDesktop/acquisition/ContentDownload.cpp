#include "acquisition/ContentDownload.h"

#include <filesystem>

#include "cloudstorage/S3SyncStorage.h"
#include "acquisition/VLOperationDownloadFile.h"
#include "cloudstorage/VLOperationGetS3Contents.h"
#include "database/VellumDB_Contents.h"
#include "common/VellumUtilPath.h"

namespace {

std::optional<VellumDB_contentstable> contentsRow(std::int32_t id)
{
    VellumDB_Contents contents(*VellumUtil::GetFilePath(VellumUtil::LibraryDB));
    contents.OpenContents_DB();
    return contents.SelectDataFromID(id);
}

// The stored object's size as the storage gave it with the download itself (its
// "Content-Length"), which spares a second signed request per content; a HEAD of the object when
// the download did not say.
std::int64_t storedSize(S3SyncStorage& sync, const std::string& contentsId)
{
    if (const auto get = std::dynamic_pointer_cast<VLOperationGetS3Contents>(sync.currentExchange());
        get && get->getContentsLength() > 0)
        return static_cast<std::int64_t>(get->getContentsLength());
    return sync.StoredObjectSize(S3HeadContents, contentsId).value_or(0);
}

} // namespace

void ContentDownload::DownloadSelectedContent_V2(S3SyncStorage& sync, std::int32_t contentsRowId,
                                                 VLOperationDelegate* delegate)
{
    if (sync.isCancelled())
        return;
    auto row = contentsRow(contentsRowId);
    if (!row || !row->contents_id || sync.contentPath().empty())
        return;
    if (!row->contents_url || row->contents_url->empty()) {
        sync.GetObjectFromS3_V3(S3GetContents, *row->contents_id, delegate);
        return;
    }
    auto download = std::make_shared<VLOperationDownloadFile>(*row->contents_url, sync.contentPath(), delegate);
    sync.setCurrentExchange(download);
    sync.queue()->addOperation(download, [download] { download->run(); });
}

bool ContentDownload::DoAfterDownload(S3SyncStorage& sync, std::int32_t contentsRowId)
{
    auto row = contentsRow(contentsRowId);
    const std::string temporary = sync.temporaryPath();
    if (!row || !row->contents_id || temporary.empty())
        return false;
    std::error_code error;
    const auto size = std::filesystem::exists(temporary, error)
                          ? static_cast<std::int64_t>(std::filesystem::file_size(temporary, error))
                          : 0;
    // A direct download left no temporary file: nothing to check or move.
    bool moved = false;
    if (size > 0) {
        const auto stored = storedSize(sync, *row->contents_id);
        if (stored == size && !sync.isCancelled()) {
            // Storage holds what anyone of the account put there: only the content the row
            // names replaces the content file.
            if (!S3SyncStorage::ContentCheck(*row)(temporary)) {
                std::filesystem::remove(temporary, error);
                throw S3SyncStorage::StoredCopyMismatch(*row->contents_id);
            }
            std::filesystem::rename(temporary, sync.contentPath(), error);
            moved = !error;
        }
    }
    std::filesystem::remove(temporary, error);
    return moved;
}
