#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "sync/ReadingStateFile.h"

class S3SyncStorage;

// Carries the reading state between this computer and the account's other computers through
// one private object in cloud storage, "/reading/<user ID>", beside the database's cloud copy:
// fetches it, merges it into the local file (ReadingState's rule), drops the entries of contents
// the library no longer holds, and stores the merged state when it differs from the object,
// through a temporary object and a copy as the database's copy is stored.
// The object is another computer's work and is checked as such: one larger than
// ReadingStateCodec::kMaxBytes is not fetched, and of a damaged one only the entries read and
// checked before the damage are merged (the merged local state then replaces it), each with a
// log line; nothing of the library database is touched.
// A web library that will not sign requests for the object (one without reading states) leaves
// the state on this computer; that is no error. Runs on the synchronisation's worker thread.
class ReadingStateSync final {
public:
    enum class Outcome {
        Merged, // the object and the local state agree now
        LocalOnly, // the web library does not sign for the object
        Failed, // storage could not be reached or did not take the state; the next run tries again
    };
    using Clock = std::function<std::int64_t()>; // milliseconds since the epoch

    ReadingStateSync(S3SyncStorage& storage, ReadingStateFile file, Clock clock = {});
    ReadingStateSync(const ReadingStateSync&) = delete;
    ReadingStateSync& operator=(const ReadingStateSync&) = delete;

    // One exchange for the library database at the path (which says what contents it holds).
    // Raises only what ends the whole synchronisation (a cancel); the rest is logged.
    Outcome Run(const std::string& libraryDBPath);

    // The download IDs of the library's contents, the trashed ones included.
    static std::function<bool(const std::string&)> LibraryContents(const std::string& libraryDBPath);

private:
    Outcome exchange(const std::string& libraryDBPath);

    S3SyncStorage& m_storage;
    ReadingStateFile m_file;
    Clock m_clock;
};
