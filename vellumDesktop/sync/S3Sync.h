#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <memory>
#include <vector>

#include "common/QNException.h"
#include "database/RegistrationRows.h"
#include "database/DatabaseConnection.h"
#include "cloudstorage/S3SyncStorage.h"
#include "protocol/VLDTOGetContents.h"
#include "protocol/VLDTOGetLabel.h"
#include "protocol/VLDTOGetSales.h"
#include "sync/ReadingStateFile.h"

class LibraryRunLock;

// One synchronisation run between the library, the web library and cloud storage. The merge
// works on a working copy ("c_work") of the live library database and is copied into the live
// database (LiveDatabaseSwap) only when the whole merge succeeded and nobody edited the live
// database meanwhile; connections the window holds stay valid across it. Label rows with
// registerd = 0 hold changes the server has not accepted: the run sends them before it fetches
// the server's labels, and the merge never overwrites them.
// Progress goes to the control as (position, message key). Runs on one worker thread; SetCancel
// may come from any thread.
class ContentsFileNames;

class S3Sync : public S3SyncStorage {
public:
    using S3SyncStorage::S3SyncStorage;

    // Both directions first wait for any other synchronisation or registration of the library
    // (LibraryRunLock), in this process or another, showing why on the progress control.
    //
    // Upload direction: first-run registration, storing local content files, merge, then the
    // reading state. True when the merge was swapped in.
    bool UploadProcess();
    // Download direction: first-run registration, merge, the reading state, then missing
    // thumbnails.
    bool DownloadProcess();
    // Exchanges the reading state with the account's other computers (ReadingStateSync); what
    // goes wrong there is logged and never fails the synchronisation.
    void ExchangeReadingState();

    // First run of this library: fetches the cloud copy of the database and registers its
    // contents and labels, moves the cloud copy to a backup name, registers the live database.
    // Raises "VellumDataBaseException" for a cloud copy that is damaged or holds what a library
    // never holds (VellumDB_CloudCopy); it then stays in storage and nothing of it is used.
    void RegistContentsData();
    // Registers a database's unregistered contents and labels with the web library.
    void registAllContents(const std::string& libraryDBPath);
    // Registers what was read from the cloud copy of the database (VellumDB_CloudCopy); the
    // copy itself is never written.
    void RegistCloudCopy(const RegistrationRows& copy);
    // The work a cloud copy may cost: the defaults, stopped by SetCancel.
    VellumDBDetail::DatabaseConnection::WorkLimits CloudCopyLimits() const;
    // Sends the offline queue, fetches the server's changes and merges them into a working copy,
    // each page of the contents list as it arrives, then swaps the copy in. A live database
    // edited during the merge gets the same changes merged again on a fresh copy (the pages read
    // back from disk), up to kMergeTries times; then the run fails and the live file stays.
    bool SyncServerDBProcess();
    // The merge proper on the database; true on success.
    bool syncServerContents(const std::string& libraryDBPath);
    bool SendGetLabel(const std::string& libraryDBPath, const std::optional<std::string>& lastSyncDate);
    bool SendGetSales(const std::string& libraryDBPath, const std::optional<std::string>& lastSyncDate);
    bool SendGetContents(const std::string& libraryDBPath, const std::optional<std::string>& lastSyncDate,
                         std::optional<std::string>& newLastSyncDate);
    // The download-ID upgrade of the start-up initialisation, on the database.
    static void UpdateDownloadID(const std::string& libraryDBPath);
    // MD5 of the download ID's bytes followed by the user ID's, as lower-case hexadecimal.
    static std::string ConvertDownloadID(const std::string& downloadId, const std::string& userId);

    // A refusal of the storage service (code 50010, 50011, 50012 or 50099, whichever layer raised
    // it) as "QNEXHttpException" with the same code and the application's text for it as reason;
    // any other error unchanged. Every front end words these refusals through this one table.
    static QNException LocalizeStorageError(const QNException& error);

    // Whether the last SyncServerDBProcess gave up because the live database kept changing.
    bool liveDatabaseKeptChanging() const { return m_liveKeptChanging; }

    // What the server answered in one run besides the pages of the contents list, which are
    // merged one at a time and never held together.
    struct ServerChanges {
        std::shared_ptr<VLDTOGetLabel> labels;
        std::shared_ptr<VLDTOGetSales> sales;
        // The server's date of the contents list (from its last page that gave one).
        std::optional<std::string> lastSyncDate;
    };
    // Fetches the label and sales lists since the date; false at the first request answered
    // with anything but its success status.
    bool FetchServerChanges(const std::optional<std::string>& lastSyncDate, ServerChanges& changes);
    // Fetches the contents list since the date and hands each page to `take` as it arrives,
    // keeping none; false at the first page answered with anything but a success status, at a
    // server that does not move on, or when the run is cancelled. The server's date goes into
    // `changes`.
    bool FetchContentsPages(const std::optional<std::string>& lastSyncDate, ServerChanges& changes,
                            const std::function<void(const VLDTOGetContents& page)>& take);
    // Merges the fetched labels and sales into the database, the server's values winning.
    void ApplyServerChanges(const std::string& libraryDBPath, const ServerChanges& changes);
    // Creates the tables a merge of the contents list writes, where missing.
    static void PrepareContentsTables(const std::string& libraryDBPath);
    // Merges one page of the contents list into the database (its tables prepared) in one
    // transaction.
    void MergeContentsPage(const std::string& libraryDBPath, const VLDTOGetContents& page);
    // Stores the new "LastSyncDate": the server's, else now in UTC.
    static void StoreLastSyncDate(const std::string& libraryDBPath, const ServerChanges& changes);

    static constexpr int kMergeTries = 3;
    // The working copy's file in the contents folder.
    static constexpr const char* kWorkingCopyName = "c_work";
    static constexpr int kPageSize = 50;

protected:
    // Called when a working copy holds the merge, just before the swap is tried (attempt 0 first).
    virtual void OnWorkingCopyMerged(int /*attempt*/) { }
    // The reading state this computer keeps for the library.
    virtual ReadingStateFile LocalReadingState() const { return ReadingStateFile::forLibrary(); }

private:
    std::unique_ptr<LibraryRunLock> TakeLibrary();
    static std::string LibraryPath();
    void MergeLabels(const std::string& libraryDBPath, const VLDTOGetLabel& answer);
    void MergeSales(const std::string& libraryDBPath, const std::vector<VLEntitySales>& records);

    bool m_liveKeptChanging = false;
    // Names given to new contents' files during the merge into one database (a fresh set for
    // each attempt on a fresh working copy).
    std::shared_ptr<ContentsFileNames> m_newFileNames;
    std::string m_newFileNamesOf;
};
