#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "S3SyncStorage.h"

// One synchronisation run between the library, the web library and cloud storage. The merge
// works on a working copy ("c_work") of the live library database and replaces the live file
// only when the whole merge succeeded and nobody edited the live database meanwhile.
// Progress goes to the control as (position, message key). Runs on one worker thread; SetCancel
// may come from any thread.
class S3Sync : public S3SyncStorage {
public:
    using S3SyncStorage::S3SyncStorage;

    // Upload direction: first-run registration, storing local content files, merge. True when
    // the merge was swapped in.
    bool UploadProcess();
    // Download direction: first-run registration, merge, then missing thumbnails.
    bool DownloadProcess();

    // First run of this library: fetches the cloud copy of the database and registers its
    // contents and labels, moves the cloud copy to a backup name, registers the live database.
    void RegistContentsData();
    // Registers a database's unregistered contents and labels with the web library.
    void registAllContents(const std::string& libraryDBPath);
    // Sends the offline queue, merges on a working copy and swaps it in. A live database edited
    // during the merge is merged again on a fresh copy, up to kMergeTries times.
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

    // Whether the last SyncServerDBProcess gave up because the live database kept changing.
    bool liveDatabaseKeptChanging() const { return m_liveKeptChanging; }

    static constexpr int kMergeTries = 3;
    static constexpr int kPageSize = 50;

private:
    static std::string LibraryPath();

    bool m_liveKeptChanging = false;
};
