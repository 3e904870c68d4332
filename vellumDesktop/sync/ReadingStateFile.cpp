/*
 * Keeps one library's reading state in a JSON file and takes over an older positions file when
 * nothing exists at the new path yet. Loading locks a sibling ".lock" file, reads the bytes within
 * a size limit and decodes them; an update does the same, hands the state to the caller's function
 * and writes the whole result back before the lock goes. Bytes that cannot be used are renamed out
 * of the way and read as an empty state. The unlocked load, the migration and the write take no
 * lock themselves and rely on the one their caller holds.
 */
#include "sync/ReadingStateFile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <unistd.h>

#include "common/AtomicFile.h"
#include "common/QNUtilFile.h"
#include "common/VLLog.h"
#include "common/VellumUtilPath.h"
#include "database/VellumDBUtil.h"
#include "sync/ReadingStateCodec.h"

namespace fs = std::filesystem;

namespace {

// The older positions file never grew beyond this; anything larger is not one.
constexpr std::uintmax_t kMaxLegacyBytes = 256 * 1024;

// The file's bytes when it is a regular file of at most `limit` bytes.
std::optional<std::string> readBounded(const std::string& path, std::uintmax_t limit, bool& tooLarge)
{
    // Cleared first, so that a nullopt with the flag still false means "no regular file or no
    // size", while a true flag means oversized; loadUnlocked() treats the two differently.
    tooLarge = false;
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    const auto size = fs::file_size(path, error);
    if (error)
        return std::nullopt;
    if (size > limit) {
        tooLarge = true;
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Measured again because the file may have grown between file_size() and the read. A file of
    // exactly `limit` bytes passes both checks.
    if (bytes.size() > limit) {
        tooLarge = true;
        return std::nullopt;
    }
    return bytes;
}

// An exclusive lock on "<path>.lock" for as long as it lives.
class FileLock final {
public:
    // The lock has a file of its own because the state file can be renamed while the lock is held,
    // and flock() follows the opened file, not the name. O_CLOEXEC keeps a started program from
    // inheriting the descriptor and with it the lock.
    explicit FileLock(const std::string& path)
        : m_fd(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        // A signal may interrupt the wait for another holder, so EINTR repeats the call.
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) { }
    }
    ~FileLock()
    {
        // Closing the descriptor releases the lock. The ".lock" file stays: if it were removed, a
        // waiter could hold the old file while a newcomer locks a new one of the same name.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd = -1;
};

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

ReadingStateFile::ReadingStateFile(std::string path, std::string legacyPath, std::string libraryId)
    : m_path(std::move(path)), m_legacyPath(std::move(legacyPath)), m_libraryId(std::move(libraryId))
{ }

ReadingStateFile ReadingStateFile::forLibrary()
{
    const auto folder = VellumUtil::GetDirPath(VellumUtil::ConfigDir);
    // The empty path marks a library without a folder: load() then gives an empty state and
    // update() gives false.
    if (!folder)
        return ReadingStateFile({}, {}, {});
    VellumDBUtil identity;
    try {
        identity.GetIdentityDBData();
    } catch (const std::exception&) {
        // A library without readable identity still keeps positions; they carry no library ID.
    }
    return ReadingStateFile(QNUtil::appendPathComponent(*folder, kFileName),
                            QNUtil::appendPathComponent(*folder, kLegacyFileName), identity.libraryId.value_or(""));
}

ReadingState ReadingStateFile::load() const
{
    // Checked before the lock is taken, since an empty path would create a file named ".lock" in
    // the current directory.
    if (m_path.empty())
        return {};
    FileLock lock(m_path);
    return loadUnlocked();
}

ReadingState ReadingStateFile::loadUnlocked() const
{
    bool tooLarge = false;
    const auto bytes = readBounded(m_path, ReadingStateCodec::kMaxBytes, tooLarge);
    // Only a path where nothing exists leads to the older file. symlink_status() does not follow
    // links, so a dangling link or a directory counts as existing and gives an empty state without
    // migration.
    if (!bytes && !tooLarge) {
        std::error_code error;
        return fs::exists(fs::symlink_status(m_path, error)) ? ReadingState() : migrateLegacy();
    }
    // An oversized file has no bytes here; its default Reading is not usable, so it takes the same
    // set-aside path as a damaged one.
    auto reading = bytes ? ReadingStateCodec::Read(*bytes) : ReadingStateCodec::Reading{};
    if (!reading.usable) {
        const std::string why = tooLarge ? std::string("too large") : reading.problem;
        VLLog::Write(VLLOG_LOCATION(), "reading state " + m_path + " set aside as " + m_path + ".damaged: " + why);
        std::error_code error;
        fs::rename(m_path, m_path + ".damaged", error);
        return {};
    }
    if (!reading.problem.empty())
        VLLog::Write(VLLOG_LOCATION(), "reading state " + m_path + ": " + reading.problem);
    return std::move(reading.state);
}

ReadingState ReadingStateFile::migrateLegacy() const
{
    ReadingState state;
    bool tooLarge = false;
    const auto bytes = m_legacyPath.empty() ? std::nullopt : readBounded(m_legacyPath, kMaxLegacyBytes, tooLarge);
    if (!bytes)
        return state;
    // With exceptions switched off, text that is no JSON yields a discarded value, which is no
    // object either, so the one check below covers both.
    const auto document = nlohmann::json::parse(*bytes, nullptr, false);
    if (!document.is_object()) {
        VLLog::Write(VLLOG_LOCATION(), "older reading positions " + m_legacyPath + " are damaged; not taken over");
        return state;
    }
    const std::int64_t now = nowMs();
    for (const auto& [id, entry] : document.items()) {
        if (!entry.is_object())
            continue;
        // The time it was read is the change time of every field; older files may lack it.
        const auto readAt = entry.find("readAt");
        // A time ahead of this computer's clock is cut to now: readAt 5000 at now 3000 becomes
        // 3000. A missing or non-integer time becomes 0.
        const std::int64_t time =
            readAt != entry.end() && readAt->is_number_integer() ? std::min(readAt->get<std::int64_t>(), now) : 0;
        // The cap is applied in 64 bits before the narrowing cast, so page 3000000000 becomes
        // 2147483647 instead of wrapping. A negative page sets no place.
        const auto page = entry.find("page");
        // A page beyond any document shows the last page, as it always did.
        if (page != entry.end() && page->is_number_integer() && page->get<std::int64_t>() >= 0)
            state.setPlace(id, static_cast<std::int32_t>(std::min<std::int64_t>(page->get<std::int64_t>(), INT32_MAX)),
                           -1, time, m_libraryId);
        const auto zoom = entry.find("zoom");
        if (zoom != entry.end()) {
            if (*zoom == "fitPage")
                state.setZoom(id, ReadingZoom::Mode::FitPage, 1, time, m_libraryId);
            else if (*zoom == "fitWidth")
                state.setZoom(id, ReadingZoom::Mode::FitWidth, 1, time, m_libraryId);
            else if (zoom->is_number() && zoom->get<double>() > 0)
                state.setZoom(id, ReadingZoom::Mode::Scale, zoom->get<double>(), time, m_libraryId);
        }
        const auto spread = entry.find("spread");
        if (spread != entry.end() && (*spread == "single" || *spread == "two")) {
            const auto rtl = entry.find("rightToLeft");
            state.setSpread(id, *spread == "two" ? ReadingSpread::Mode::TwoPages : ReadingSpread::Mode::Single,
                            rtl != entry.end() && rtl->is_boolean() && rtl->get<bool>(), time, m_libraryId);
        }
    }
    // Saved at once so that the next load finds the new file and does not migrate again. An empty
    // result writes nothing, and a failed save still returns the positions for this call.
    if (!state.empty() && save(state))
        VLLog::Write(VLLOG_LOCATION(), "reading positions of " + m_legacyPath + " taken over into " + m_path);
    return state;
}

bool ReadingStateFile::save(const ReadingState& state) const
{
    if (AtomicFile::Replace(m_path, ReadingStateCodec::Write(state), 0600))
        return true;
    VLLog::Write(VLLOG_LOCATION(), "cannot keep the reading state in " + m_path + ": " + std::strerror(errno));
    return false;
}

bool ReadingStateFile::update(const std::function<void(ReadingState& state)>& change) const
{
    if (m_path.empty())
        return false;
    FileLock lock(m_path);
    // Not load(): its second FileLock would open a descriptor of its own and wait for the lock
    // already held here.
    ReadingState state = loadUnlocked();
    // Runs with the lock held, so the function must not call load() or update() for the same file.
    // If it throws, the lock is released and nothing is written.
    change(state);
    return save(state);
}
