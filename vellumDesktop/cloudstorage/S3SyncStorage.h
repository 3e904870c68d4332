#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "cloudstorage/OperationQueue.h"
#include "common/QNException.h"
#include "common/QNProgress.h"
#include "database/VellumDB_contentstable.h"
#include "protocol/VLOperation.h"
#include "cloudstorage/VLOperationExchangeWithAmazonS3.h"

// The cloud-storage side of the library: storing and fetching single objects safely (a
// temporary object or scratch file and a size check), storing the library's content files and
// thumbnails, fetching thumbnails, moving the database object to a dated backup name, fetching
// one content, cancelling and removing scratch files. Results are true on success; a refused
// signature or an unreachable web-library server raises (VLOperationExchangeWithAmazonS3).
// One object serves one run on one worker thread; SetCancel may come from any thread.
class S3SyncStorage {
public:
    // For a synchronisation run: its own queue, no single-content paths.
    explicit S3SyncStorage(QNProgress::IControl* progress);
    // For the single-content download of the row `contentsRowId`: the content path is its file,
    // the temporary path a fresh scratch name in the same folder; downloads go to `queue`.
    S3SyncStorage(QNProgress::IControl* progress, std::int32_t contentsRowId, std::shared_ptr<OperationQueue> queue);
    virtual ~S3SyncStorage() = default;
    S3SyncStorage(const S3SyncStorage&) = delete;
    S3SyncStorage& operator=(const S3SyncStorage&) = delete;

    // Stores the source file under `name` through a temporary object whose size is checked.
    bool SetObjectToS3(int kind, const std::string& name, const std::string& scratchFile,
                       const std::string& sourceFile);
    // Fetches an object into a scratch file and moves it onto the destination when its size
    // matches the stored object's.
    bool GetObjectFromS3(int kind, const std::string& name, const std::string& destination);
    // Whether a fetched file (its scratch path) is the object that was asked for.
    using FileCheck = std::function<bool(const std::string& path)>;

    // The same, cancellable through SetCancel, with the delegate on the fetch. With `accept`, a
    // fetched file it refuses is removed, logged and raised as StoredCopyMismatch; the
    // destination stays as it was.
    bool GetObjectFromS3_V2(int kind, const std::string& name, const std::string& destination,
                            VLOperationDelegate* delegate, const FileCheck& accept = {});
    // Queues a streaming download of the content object into the temporary path; returns at once.
    bool GetObjectFromS3_V3(int kind, const std::string& name, VLOperationDelegate* delegate);
    bool CopyObjectOnS3(int kind, const std::string& sourcePath, const std::string& destinationName,
                        const std::string& bucket);
    bool DeleteObjectOnS3(const std::string& objectPath);
    // Copies the account's database object to "/db/backup/<user>_<UTC yyyymmddHHMM>", then
    // deletes it; nothing is deleted unless the copy succeeded.
    void BackupAndDeleteDatabaseOnS3();
    // Stores every content file (and its thumbnail) of the live library that storage lacks or
    // holds with another size. Single failures are skipped.
    void UploadLocalContents();
    void GetNewContentsForS3(const std::string& libraryDBPath);
    // Fetches every missing thumbnail of the database's contents.
    void DownloadS3Thumbnail(const std::string& libraryDBPath);
    // Fetches one content's file from storage (synchronously), keeping it only when it is the
    // content the row names (ContentCheck). Rows naming a file outside the contents folder are
    // logged and left out.
    void DownloadSelectedContent(std::int32_t contentsRowId, VLOperationDelegate* delegate);
    // The check of a content's file: its contents ID as the row's type defines it.
    static FileCheck ContentCheck(const VellumDB_contentstable& row);
    // The error of a stored object that is not the content it is named after ("VellumDesktopException",
    // the localized "VLErrStoredCopyMismatch"); the mismatch is written to the log.
    static QNException StoredCopyMismatch(const std::string& name);
    // Size of a stored object ("Content-Length" of a HEAD, kind 2 or 3); nullopt when it is missing.
    std::optional<std::int64_t> StoredObjectSize(int headKind, const std::string& name, std::string* bucket = nullptr);

    // The keys of the bucket's content objects ("contents/ab/abc"); nullopt when the listing is
    // incomplete (more than one page) or cannot be read.
    std::optional<std::set<std::string>> StoredContentKeys();

    void SetCancel();
    void ResetSetting() { m_cancelled = false; }
    bool isCancelled() const { return m_cancelled; }
    // The flag SetCancel sets, for work that polls it (it lives as long as this object).
    const std::atomic<bool>* cancelFlag() const { return &m_cancelled; }
    // Removes "contents_s3" and the temporary path's file.
    void DeleteTempFile();

    const std::string& userId() const { return m_userId; }
    bool isStaging() const { return m_staging; }
    QNProgress::IControl* progress() const { return m_progress; }
    // The queue of asynchronous downloads (made on first use for a synchronisation run).
    std::shared_ptr<OperationQueue> queue();
    const std::string& temporaryPath() const { return m_tempPath; }
    const std::string& contentPath() const { return m_contentPath; }
    // Makes the operation the one SetCancel reaches.
    void setCurrentExchange(std::shared_ptr<VLOperation> exchange);
    // The operation SetCancel reaches (the last one queued or run); null before the first.
    std::shared_ptr<VLOperation> currentExchange();

    static std::string ContentsFolder();
    // name + "_" + 8 random hexadecimal characters + "~"
    static std::string TemporaryObjectName(const std::string& name);
    // Lower-case hexadecimal text of `bytes` random bytes from the system's random source
    // (fresh names must not repeat, also within one second).
    static std::string RandomHex(std::size_t bytes);

protected:
    // Runs one exchange and returns it.
    std::shared_ptr<VLOperationExchangeWithAmazonS3> Exchange(int kind, const std::string& name,
                                                              std::optional<std::string> savePath = std::nullopt,
                                                              std::optional<std::string> uploadPath = std::nullopt,
                                                              VLOperationDelegate* delegate = nullptr);
    bool FetchChecked(int kind, const std::string& name, const std::string& destination, VLOperationDelegate* delegate,
                      bool cancellable, const FileCheck& accept);

private:
    std::string m_userId;
    QNProgress::IControl* m_progress = nullptr;
    bool m_staging = false;
    std::mutex m_exchangeMutex;
    std::shared_ptr<VLOperation> m_exchange;
    std::atomic<bool> m_cancelled = false;
    std::shared_ptr<OperationQueue> m_queue;
    std::string m_tempPath;
    std::string m_contentPath;
};
