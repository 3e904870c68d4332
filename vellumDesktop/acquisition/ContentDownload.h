#pragma once
#include <cstdint>

class S3SyncStorage;
class VLOperationDelegate;

// The download of one content's file for the download dialog and "vellumctl download": from the
// store's address when the server gave one, else from cloud storage, as an operation on the
// sync object's queue (at most three at once), followed by the check and move of DoAfterDownload.
class ContentDownload final {
public:
    // Queues the download of the row's file (nothing when the sync object is cancelled or the
    // row is unknown). A direct download writes the content file itself; a storage download
    // writes the sync object's temporary path.
    static void DownloadSelectedContent_V2(S3SyncStorage& sync, std::int32_t contentsRowId,
                                           VLOperationDelegate* delegate);
    // After a download ended: moves the temporary file onto the content file when its size
    // equals the stored object's, it is the content the row names (S3SyncStorage::ContentCheck)
    // and the download was not cancelled, then removes it. Returns whether a file was moved into
    // place. Raises what the storage exchange raises, and StoredCopyMismatch for another file
    // (removed; the content file stays as it was).
    static bool DoAfterDownload(S3SyncStorage& sync, std::int32_t contentsRowId);
};
