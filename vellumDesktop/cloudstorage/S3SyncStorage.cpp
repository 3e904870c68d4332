#include "cloudstorage/S3SyncStorage.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cerrno>
#include <sys/random.h>
#include <sys/stat.h>
#include <vector>

#include "common/AtomicFile.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "common/QNURLConnect.h"
#include "common/QNXmlReader.h"
#include "cloudstorage/S3ObjectName.h"
#include "common/VLLog.h"
#include "common/QNUtilDate.h"
#include "common/QNUtilFile.h"
#include "cloudstorage/VLOperationGetS3Contents.h"
#include "protocol/VLServerConnectionWrapper.h"
#include "database/VellumDBUtil.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"
#include "metadata/ContentsFileCheck.h"
#include "common/VellumUtilPath.h"

namespace fs = std::filesystem;

namespace {

std::int64_t fileSizeOf(const std::string& path)
{
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

// Size of a regular file at the path itself, never through a symbolic link: a content file
// replaced by a link to a file elsewhere is not the library's. -1 for anything else.
std::int64_t regularFileSize(const std::string& path)
{
    struct stat info { };
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<std::int64_t>(info.st_size);
}

// Whether a name read from a library database (this computer's, or the cloud copy of another's)
// can name a file of the contents folder; a row naming anything else is written to the log and
// left out.
bool isContentsFileName(const std::optional<std::string>& name, std::int32_t rowId, const char* what)
{
    if (!name || name->empty())
        return false;
    if (VellumUtil::IsPlainFileName(*name))
        return true;
    VLLog::Write(VLLOG_LOCATION(), "content " + std::to_string(rowId) + " names its " + what +
                                       " outside the contents folder; it is left out");
    return false;
}

std::string localized(const std::string& key)
{
    return QNBundle::mainBundle()->localizedString(key, std::nullopt);
}

std::string readUserId()
{
    VellumDBUtil identity;
    identity.GetIdentityDBData();
    return identity.userId.value_or("");
}

// A thumbnail address is fetched whole; images above this size are refused.
constexpr std::size_t kMaxThumbnailBytes = 32u * 1024u * 1024u;
// One page of a bucket listing holds at most 1000 keys: well below this.
constexpr std::uintmax_t kMaxListingBytes = 4u * 1024u * 1024u;

// Whether a content's objects can be named after its contents ID: any ID but an empty one
// (S3ObjectName encodes every other). A row without one is written to the request log.
bool hasObjectName(const VellumDB_contentstable& row)
{
    if (row.contents_id && !row.contents_id->empty())
        return true;
    VLLog::Write(VLLOG_LOCATION(),
                 "content " + std::to_string(row.id) + " has no contents ID; its storage objects are left out");
    return false;
}

// A failure that concerns one object only: the server would not sign for it (status 50010; a
// stopped or maintained service, 50011 and 50012, concerns every object), or its name is not one
// storage can take. Connection failures and cancels end the run too.
bool IsSingleObjectFailure(const QNException& error)
{
    constexpr std::int32_t kObjectRefused = 50010;
    return (error.name() == QNExceptionName::kHttp && error.code() == kObjectRefused) ||
           error.name() == QNExceptionName::kInvalidParam;
}

// The kinds of request that store and check one kind of object.
struct ObjectKinds {
    int put;
    int head;
    int copy;
};

ObjectKinds kindsOf(int kind)
{
    switch (kind) {
    case S3PutDatabase:
    case S3GetDatabase:
        return {S3PutDatabase, S3HeadDatabase, S3CopyDatabase};
    case S3PutReadingState:
    case S3GetReadingState:
        return {S3PutReadingState, S3HeadReadingState, S3CopyReadingState};
    default:
        return {S3PutContents, S3HeadContents, S3CopyContents};
    }
}

} // namespace

S3SyncStorage::S3SyncStorage(QNProgress::IControl* progress)
    : m_userId(readUserId()), m_progress(progress), m_staging(VLServerConnectionWrapper::isAccessStaging())
{ }

std::shared_ptr<OperationQueue> S3SyncStorage::queue()
{
    std::lock_guard lock(m_exchangeMutex);
    if (!m_queue)
        m_queue = std::make_shared<OperationQueue>(3);
    return m_queue;
}

S3SyncStorage::S3SyncStorage(QNProgress::IControl* progress, std::int32_t contentsRowId,
                             std::shared_ptr<OperationQueue> queue)
    : m_userId(readUserId()),
      m_progress(progress),
      m_staging(VLServerConnectionWrapper::isAccessStaging()),
      m_queue(std::move(queue))
{
    VellumDB_Contents contents(*VellumUtil::GetFilePath(VellumUtil::LibraryDB));
    contents.OpenContents_DB();
    if (auto row = contents.SelectDataFromID(contentsRowId);
        row && isContentsFileName(row->file_name, row->id, "file")) {
        m_contentPath = ContentsFolder() + "/" + *row->file_name;
        m_tempPath = ContentsFolder() + "/" + RandomHex(4);
    }
}

std::string S3SyncStorage::ContentsFolder()
{
    return *VellumUtil::GetDirPath(VellumUtil::ContentsDir, true);
}

std::string S3SyncStorage::RandomHex(std::size_t bytes)
{
    static const char* const kDigits = "0123456789abcdef";
    // Straight from the kernel: a synchronisation names two files for every new content, and
    // setting up a std::random_device for each name costs more than the rest of the row.
    std::vector<unsigned char> random(bytes);
    for (std::size_t got = 0; got < bytes;) {
        const ssize_t count = ::getrandom(random.data() + got, bytes - got, 0);
        if (count > 0)
            got += static_cast<std::size_t>(count);
        else if (errno != EINTR)
            throw QNException(QNExceptionName::kOSError, errno, "no random bytes");
    }
    std::string text;
    for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned value = random[i];
        text += kDigits[value >> 4];
        text += kDigits[value & 0xfu];
    }
    return text;
}

std::string S3SyncStorage::TemporaryObjectName(const std::string& name)
{
    return name + "_" + RandomHex(4) + "~";
}

void S3SyncStorage::setCurrentExchange(std::shared_ptr<VLOperation> exchange)
{
    std::lock_guard lock(m_exchangeMutex);
    m_exchange = std::move(exchange);
}

std::shared_ptr<VLOperation> S3SyncStorage::currentExchange()
{
    std::lock_guard lock(m_exchangeMutex);
    return m_exchange;
}

std::shared_ptr<VLOperationExchangeWithAmazonS3> S3SyncStorage::Exchange(int kind, const std::string& name,
                                                                         std::optional<std::string> savePath,
                                                                         std::optional<std::string> uploadPath,
                                                                         VLOperationDelegate* delegate)
{
    auto exchange = std::make_shared<VLOperationExchangeWithAmazonS3>(
        kind, name, std::move(savePath), std::move(uploadPath), delegate, m_staging, m_progress);
    exchange->start();
    return exchange;
}

bool S3SyncStorage::SetObjectToS3(int kind, const std::string& name, const std::string& scratchFile,
                                  const std::string& sourceFile)
{
    const ObjectKinds kinds = kindsOf(kind);
    const std::string temporaryName = TemporaryObjectName(name);
    const std::string temporaryPath =
        VLOperationExchangeWithAmazonS3::convertLocalNameToS3Name(kinds.put, temporaryName);
    auto put = Exchange(kinds.put, temporaryName, scratchFile, sourceFile);
    std::error_code ignored;
    fs::remove(scratchFile, ignored);
    bool stored = false;
    if (put->statusCode() == 200) {
        std::string bucket;
        const auto size = StoredObjectSize(kinds.head, temporaryName, &bucket);
        if (size && *size == fileSizeOf(sourceFile)) {
            // The final name changes only when the copy really happened.
            stored = CopyObjectOnS3(kinds.copy, temporaryPath, name, bucket);
        }
    }
    DeleteObjectOnS3(temporaryPath);
    return stored;
}

std::optional<std::int64_t> S3SyncStorage::StoredObjectSize(int headKind, const std::string& name, std::string* bucket)
{
    auto head = Exchange(headKind, name);
    if (bucket)
        *bucket = head->bucketName();
    if (head->statusCode() != 200)
        return std::nullopt;
    return head->contentLength();
}

bool S3SyncStorage::FetchChecked(int kind, const std::string& name, const std::string& destination,
                                 VLOperationDelegate* delegate, bool cancellable, const FileCheck& accept)
{
    const bool database = kind == S3GetDatabase;
    const std::string objectName = database ? m_userId : name;
    const int headKind = kindsOf(kind).head;
    const std::string scratch =
        QNUtil::appendPathComponent(QNUtil::deletingLastPathComponent(destination), RandomHex(4));
    std::error_code ignored;
    bool moved = false;
    try {
        auto get = std::make_shared<VLOperationExchangeWithAmazonS3>(kind, objectName, scratch, std::nullopt, delegate,
                                                                     m_staging, m_progress);
        if (cancellable)
            setCurrentExchange(get);
        get->start();
        if (get->statusCode() == 200 && !(cancellable && m_cancelled)) {
            const auto size = StoredObjectSize(headKind, objectName);
            if (size && *size == fileSizeOf(scratch) && !(cancellable && m_cancelled)) {
                // A file that is not what the library knows never replaces anything.
                if (accept && !accept(scratch)) {
                    fs::remove(scratch, ignored);
                    throw StoredCopyMismatch(name);
                }
                fs::rename(scratch, destination, ignored);
                moved = !ignored;
            }
        }
    } catch (...) {
        fs::remove(scratch, ignored);
        throw;
    }
    fs::remove(scratch, ignored);
    return moved && !(cancellable && m_cancelled);
}

bool S3SyncStorage::GetObjectFromS3(int kind, const std::string& name, const std::string& destination)
{
    return FetchChecked(kind, name, destination, nullptr, false, {});
}

bool S3SyncStorage::GetObjectFromS3_V2(int kind, const std::string& name, const std::string& destination,
                                       VLOperationDelegate* delegate, const FileCheck& accept)
{
    return FetchChecked(kind, name, destination, delegate, true, accept);
}

QNException S3SyncStorage::StoredCopyMismatch(const std::string& name)
{
    VLLog::Write(VLLOG_LOCATION(), "the stored object of content " + name +
                                       " is not that content; it was removed and the library left as it was");
    return QNException(QNExceptionName::kDesktop, 0, localized("VLErrStoredCopyMismatch"));
}

bool S3SyncStorage::GetObjectFromS3_V3(int kind, const std::string& name, VLOperationDelegate* delegate)
{
    const std::string objectName = kind == S3GetDatabase ? m_userId : name;
    auto download = std::make_shared<VLOperationGetS3Contents>(
        VLOperationExchangeWithAmazonS3::convertLocalNameToS3Name(S3GetContents, objectName), m_tempPath, delegate,
        m_staging);
    setCurrentExchange(download);
    queue()->addOperation(download, [download] { download->run(); });
    return true;
}

bool S3SyncStorage::CopyObjectOnS3(int kind, const std::string& sourcePath, const std::string& destinationName,
                                   const std::string& bucket)
{
    auto copy = std::make_shared<VLOperationExchangeWithAmazonS3>(kind, destinationName, sourcePath, bucket, nullptr,
                                                                  m_staging, m_progress);
    copy->start();
    // A copy can fail after its 200 status line; the error document then tells.
    return copy->statusCode() == 200 && copy->errorMessage().count("Code") == 0;
}

bool S3SyncStorage::DeleteObjectOnS3(const std::string& objectPath)
{
    return Exchange(S3Delete, objectPath)->statusCode() == 204;
}

void S3SyncStorage::BackupAndDeleteDatabaseOnS3()
{
    std::string bucket;
    if (!StoredObjectSize(S3HeadDatabase, m_userId, &bucket))
        return;
    const std::string backupName = m_userId + "_" + QNUtil::formatUTC(QNUtil::now(), "%Y%m%d%H%M");
    const std::string databasePath = VLOperationExchangeWithAmazonS3::convertLocalNameToS3Name(S3GetDatabase, m_userId);
    if (CopyObjectOnS3(S3CopyDatabaseBackup, databasePath, backupName, bucket))
        DeleteObjectOnS3(databasePath);
}

void S3SyncStorage::UploadLocalContents()
{
    GetNewContentsForS3(*VellumUtil::GetFilePath(VellumUtil::LibraryDB));
}

void S3SyncStorage::GetNewContentsForS3(const std::string& libraryDBPath)
{
    const std::string folder = ContentsFolder();
    std::vector<VellumDB_contentstable> rows;
    {
        VellumDB_Contents contents(libraryDBPath);
        contents.OpenContents_DB();
        contents.GetAllData(rows);
    }
    VellumDB_ContentsInfo infos(libraryDBPath);
    infos.OpenContents_DB();
    for (const auto& row : rows) {
        if (m_cancelled)
            return;
        if (!isContentsFileName(row.file_name, row.id, "file") || !hasObjectName(row))
            continue;
        const std::string file = folder + "/" + *row.file_name;
        // Only the library's own regular files go to storage (the objects are readable by anyone
        // with their address): no link, folder or device, which the sender also refuses.
        const std::int64_t size = regularFileSize(file);
        if (size < 0) {
            if (fs::is_symlink(file))
                VLLog::Write(VLLOG_LOCATION(),
                             "content " + std::to_string(row.id) + ": its file is a symbolic link; it is not uploaded");
            continue;
        }
        try {
            // The same size is taken for the same file: reading every content again on every run
            // would cost its whole size. Only this account's computers can write its objects, and
            // every download checks what it fetched against the contents ID (ContentsFileCheck),
            // so a stored object with other bytes is refused wherever it is fetched.
            if (auto stored = StoredObjectSize(S3HeadContents, *row.contents_id); stored && *stored == size)
                continue;
            SetObjectToS3(S3PutContents, *row.contents_id, folder + "/upload_s3", file);
            auto info = infos.SelectDataByColumn("id", std::to_string(row.id));
            if (info && isContentsFileName(info->thumb_filename, row.id, "thumbnail")) {
                const std::string thumb = folder + "/" + *info->thumb_filename;
                if (regularFileSize(thumb) >= 0)
                    SetObjectToS3(S3PutContents, *row.contents_id + "_thumb", folder + "/upload_thumb_s3", thumb);
            }
        } catch (const QNException& error) {
            // One object refused (no signature for it, a name storage cannot take) leaves the
            // others to upload; a lost connection or a cancel ends the run.
            if (!IsSingleObjectFailure(error))
                throw;
            VLLog::Write(VLLOG_LOCATION(), "content " + std::to_string(row.id) + " not uploaded: " + error.reason());
        }
    }
}

void S3SyncStorage::DownloadS3Thumbnail(const std::string& libraryDBPath)
{
    const std::string folder = ContentsFolder();
    std::vector<VellumDB_contentstable> rows;
    {
        VellumDB_Contents contents(libraryDBPath);
        contents.OpenContents_DB();
        contents.GetAllData(rows);
    }
    VellumDB_ContentsInfo infos(libraryDBPath);
    infos.OpenContents_DB();
    const std::size_t count = rows.size();
    std::size_t reported = 0;
    // One listing spares a request per thumbnail that storage does not hold.
    std::optional<std::set<std::string>> stored;
    bool listed = false;
    for (const auto& row : rows) {
        if (m_cancelled)
            return;
        auto info = infos.SelectDataByColumn("id", std::to_string(row.id));
        if (info && isContentsFileName(info->thumb_filename, row.id, "thumbnail")) {
            const std::string thumb = folder + "/" + *info->thumb_filename;
            std::error_code error;
            if (fs::exists(fs::symlink_status(thumb, error)))
                continue;
            if (row.thumb_url && !row.thumb_url->empty()) {
                try {
                    const auto [response, body] = QNURLConnect::sendSynchronousRequest(
                        QNURLRequest::Download(*row.thumb_url), kMaxThumbnailBytes);
                    if (response.statusCode == 200 && !body.empty())
                        AtomicFile::Replace(thumb,
                                            std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
                } catch (const QNException&) {
                    // A thumbnail that cannot be fetched now is fetched on a later run.
                }
            } else if (hasObjectName(row)) {
                if (!listed) {
                    stored = StoredContentKeys();
                    listed = true;
                }
                const std::string object = *row.contents_id + "_thumb";
                const auto key = S3ObjectName::KeyOf(
                    VLOperationExchangeWithAmazonS3::convertLocalNameToS3Name(S3GetContents, object));
                if (!stored || (key && stored->count(*key)))
                    GetObjectFromS3(S3GetContents, object, thumb);
            }
        }
        // Positions run from 10 to 100 over the rows.
        ++reported;
        const auto position = static_cast<std::int32_t>(10 + 90 * reported / std::max<std::size_t>(count, 1));
        const std::string title = info ? info->title.value_or("") : row.original_file_name.value_or("");
        VellumUtil::ProgressUpdateWithCustomMsg(m_progress, position, "Thumbnail Downloading [" + title + "]", true);
    }
}

std::optional<std::set<std::string>> S3SyncStorage::StoredContentKeys()
{
    const std::string listing = ContentsFolder() + "/" + RandomHex(4);
    std::optional<std::set<std::string>> keys;
    try {
        auto list = Exchange(S3ListContents, "", listing);
        std::error_code error;
        const auto size = fs::file_size(listing, error);
        if (list->statusCode() == 200 && !error && size < kMaxListingBytes) {
            std::ifstream in(listing, std::ios::binary);
            const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            QNXmlReader reader(xml);
            const auto truncated =
                reader.xpathValues("/*[local-name()='ListBucketResult']/*[local-name()='IsTruncated']");
            if (truncated.empty() || truncated.back() != "true") {
                const auto found = reader.xpathValues(
                    "/*[local-name()='ListBucketResult']/*[local-name()='Contents']/*[local-name()='Key']");
                keys.emplace(found.begin(), found.end());
            }
        }
    } catch (const QNException& error) {
        if (error.name() != QNExceptionName::kXml) {
            QNUtil::removeFileIfExist(listing);
            throw;
        }
    }
    QNUtil::removeFileIfExist(listing);
    return keys;
}

void S3SyncStorage::DownloadSelectedContent(std::int32_t contentsRowId, VLOperationDelegate* delegate)
{
    if (m_cancelled)
        return;
    VellumDB_Contents contents(*VellumUtil::GetFilePath(VellumUtil::LibraryDB));
    contents.OpenContents_DB();
    auto row = contents.SelectDataFromID(contentsRowId);
    if (!row || !isContentsFileName(row->file_name, row->id, "file") || !hasObjectName(*row))
        return;
    GetObjectFromS3_V2(S3GetContents, *row->contents_id, ContentsFolder() + "/" + *row->file_name, delegate,
                       ContentCheck(*row));
}

S3SyncStorage::FileCheck S3SyncStorage::ContentCheck(const VellumDB_contentstable& row)
{
    return [type = row.file_type.value_or(""), id = row.contents_id.value_or("")](const std::string& path) {
        return ContentsFileCheck::Holds(path, type, id);
    };
}

void S3SyncStorage::SetCancel()
{
    m_cancelled = true;
    std::shared_ptr<VLOperation> exchange;
    {
        std::lock_guard lock(m_exchangeMutex);
        exchange = m_exchange;
    }
    if (!exchange)
        return;
    if (auto* storage = dynamic_cast<VLOperationExchangeWithAmazonS3*>(exchange.get()))
        storage->cancelExchange();
    else
        exchange->cancel();
}

void S3SyncStorage::DeleteTempFile()
{
    QNUtil::removeFileIfExist(ContentsFolder() + "/contents_s3");
    if (!m_tempPath.empty())
        QNUtil::removeFileIfExist(m_tempPath);
}
