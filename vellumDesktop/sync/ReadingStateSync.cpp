/*
 * Exchanges the reading state with the account's other computers through one stored object. Run()
 * checks whether an exchange is possible and turns errors into an outcome, while a cancel passes
 * through. The exchange downloads the object to a scratch file, decodes it, merges it into the
 * local file under that file's lock, and uploads the merged text only when it differs from what
 * was fetched. A missing or unusable object counts as an empty state, so the local entries remain
 * and can replace it.
 */
#include "sync/ReadingStateSync.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unordered_set>

#include "cloudstorage/S3OperationType.h"
#include "cloudstorage/S3SyncStorage.h"
#include "common/AtomicFile.h"
#include "common/QNException.h"
#include "common/VLLog.h"
#include "database/DatabaseStatement.h"
#include "database/VellumDB_Contents.h"
#include "sync/ReadingStateCodec.h"

namespace fs = std::filesystem;

namespace {

// The web library's status for a request it will not sign.
constexpr std::int32_t kObjectRefused = 50010;

std::int64_t systemNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void log(const std::string& message)
{
    VLLog::Write(VLLOG_LOCATION(), "reading state: " + message);
}

// Removes the scratch file when it goes.
class ScratchFile final {
public:
    explicit ScratchFile(std::string path) : m_path(std::move(path)) { }
    ~ScratchFile()
    {
        // The error_code form does not throw on a failed removal, which matters in a destructor,
        // and a file that was not created is no error.
        std::error_code ignored;
        fs::remove(m_path, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace

// The storage is kept by reference and must outlive this object. An empty clock is replaced by the
// system clock, so m_clock can be called without a check.
ReadingStateSync::ReadingStateSync(S3SyncStorage& storage, ReadingStateFile file, Clock clock)
    : m_storage(storage), m_file(std::move(file)), m_clock(clock ? std::move(clock) : Clock(systemNow))
{ }

std::function<bool(const std::string&)> ReadingStateSync::LibraryContents(const std::string& libraryDBPath)
{
    // Shared because copies of the returned function then share one set, which also lives on after
    // the database is closed. It is a snapshot: contents added later are not in it.
    auto ids = std::make_shared<std::unordered_set<std::string>>();
    VellumDB_Contents contents(libraryDBPath);
    VellumDBDetail::DatabaseStatement rows(contents.OpenContents_DB(),
                                           "SELECT download_id FROM library_contents WHERE download_id IS NOT NULL");
    while (rows.step())
        ids->emplace(rows.textView("download_id"));
    return [ids](const std::string& id) { return ids->count(id) > 0; };
}

ReadingStateSync::Outcome ReadingStateSync::Run(const std::string& libraryDBPath)
{
    if (m_file.path().empty() || m_storage.userId().empty())
        return Outcome::LocalOnly;
    try {
        return exchange(libraryDBPath);
    } catch (const QNException& error) {
        // Both are asked because a cancelled transfer may come back as some other error; either
        // way the whole synchronisation has to stop.
        if (error.isCancel() || m_storage.isCancelled())
            throw;
        if (error.name() == QNExceptionName::kHttp && error.code() == kObjectRefused) {
            log("the web library does not keep it for the account; it stays on this computer");
            return Outcome::LocalOnly;
        }
        log("not exchanged this time: " + error.reason());
        return Outcome::Failed;
    } catch (const std::exception& error) {
        log(std::string("not exchanged this time: ") + error.what());
        return Outcome::Failed;
    }
}

ReadingStateSync::Outcome ReadingStateSync::exchange(const std::string& libraryDBPath)
{
    const std::string& name = m_storage.userId();
    // Read before the state file is locked, so the query does not lengthen the time others wait.
    // The same snapshot filters the fetched entries and prunes the local ones.
    const auto known = LibraryContents(libraryDBPath);
    const std::string folder = S3SyncStorage::ContentsFolder();

    // The other computers' state, when there is a usable one.
    std::string fetched;
    ReadingState remote;
    if (const auto size = m_storage.StoredObjectSize(S3HeadReadingState, name)) {
        // Here `fetched` stays empty, so a local state with entries is later uploaded in place of
        // the oversized object.
        if (*size > static_cast<std::int64_t>(ReadingStateCodec::kMaxBytes)) {
            log("the stored object holds " + std::to_string(*size) + " bytes, more than a reading state may; ignored");
        } else {
            const ScratchFile download(folder + "/" + S3SyncStorage::RandomHex(4));
            if (m_storage.GetObjectFromS3(S3GetReadingState, name, download.path())) {
                // The size the storage announced is its word only: what arrived is measured before
                // it is read, so a longer answer is refused without being held.
                std::error_code error;
                const auto bytes = std::filesystem::file_size(download.path(), error);
                if (!error && bytes <= ReadingStateCodec::kMaxBytes) {
                    std::ifstream in(download.path(), std::ios::binary);
                    fetched.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                } else {
                    log("the fetched object is larger than a reading state may be; ignored");
                }
            }
            auto reading = fetched.size() <= ReadingStateCodec::kMaxBytes ? ReadingStateCodec::Read(fetched, known)
                                                                          : ReadingStateCodec::Reading{};
            if (reading.usable) {
                if (!reading.problem.empty())
                    log("the stored object: " + reading.problem);
                remote = std::move(reading.state);
            } else {
                log("the stored object is not used: " + reading.problem);
            }
        }
    }

    std::string merged;
    bool nothingKept = false;
    const std::int64_t now = m_clock();
    // The function runs between the load and the save under the file's lock. Taking the text here
    // rather than loading again means the upload is this run's result, even if another process
    // changes the file right afterwards.
    const bool kept = m_file.update([&](ReadingState& state) {
        // Merged before pruning, so that the pruning sees the complete state. The fetched entries
        // were already filtered by `known`; the local ones are filtered only here.
        state.merge(remote);
        if (const std::size_t dropped = state.prune(known, now))
            log(std::to_string(dropped) + " entries of contents no longer in the library dropped");
        merged = ReadingStateCodec::Write(state);
        nothingKept = state.empty();
    });
    // Nothing is uploaded that this computer could not keep itself.
    if (!kept)
        return Outcome::Failed;
    // Comparing text is enough because Write() puts the contents in the order of their IDs; an
    // object laid out differently is merely stored again. With nothing fetched and nothing kept,
    // no object is created just to hold an empty state.
    if (merged == fetched || (fetched.empty() && nothingKept))
        return Outcome::Merged;
    // The upload reads a file of its own, not the state file, which another process may change
    // during the transfer once the lock is gone.
    const ScratchFile upload(folder + "/" + S3SyncStorage::RandomHex(4));
    if (!AtomicFile::Replace(upload.path(), merged, 0600))
        return Outcome::Failed;
    return m_storage.SetObjectToS3(S3PutReadingState, name, folder + "/" + S3SyncStorage::RandomHex(4), upload.path())
               ? Outcome::Merged
               : Outcome::Failed;
}
