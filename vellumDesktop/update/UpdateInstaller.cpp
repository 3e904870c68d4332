/*
 * Turns a download address into a checked application folder, and swaps that folder's parts into
 * the installed one. Prepare fetches the signed statement first, because its size caps the archive
 * download, its digest decides whether the archive is opened, and its totals limit the unpacking.
 * Inside Prepare a Refusal means the update itself is unacceptable and becomes a logged reason,
 * while a QNException means the attempt failed and travels on to the caller; once the work folder
 * exists, both ways out delete it. The Prepared value then goes to Install or Discard, and Install
 * leaves the work folder in place when it throws.
 */
#include "update/UpdateInstaller.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "update/ArchiveUnpacker.h"
#include "common/QNException.h"
#include "common/QNHttpTransfer.h"
#include "common/QNUtilFile.h"
#include "update/UpdateArchiveSignature.h"
#include "update/UpdateManifest.h"
#include "update/UpdateVerifier.h"
#include "common/VLLog.h"
#include "common/VellumUtilFile.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStagingName = ".update-new";
constexpr const char* kBackupName = ".update-old";

[[noreturn]] void fail(const std::string& reason)
{
    throw QNException(QNExceptionName::kDesktop, 0, reason);
}

// A fresh folder only this user can enter, so nobody else can plant or swap files in it.
std::string makeWorkFolder()
{
    // No separator is added here, so temporaryDirectory() has to end in a slash; otherwise the
    // folder would land beside the temporary directory instead of in it.
    std::string pattern = QNUtil::temporaryDirectory() + "VLupdate-XXXXXX";
    // mkdtemp overwrites the six X characters in the string's own buffer, so `pattern` holds the
    // real folder name afterwards.
    if (!::mkdtemp(pattern.data()))
        fail("Cannot create a temporary folder for the update: " + std::string(std::strerror(errno)));
    return pattern;
}

// Why an update is not installed (for the log); never shown as an error of its own.
struct Refusal {
    std::string reason;
};

// Fetches `url` into `sink` and returns the HTTP status; the body of any other status than 200 is
// dropped. A body of more than `limit` bytes is refused. Raises "QNURLConnectException" when the
// exchange fails.
long fetch(const std::string& url, std::int64_t limit,
           const std::function<bool(const std::uint8_t*, std::size_t)>& sink, const std::function<void()>& restart,
           const std::function<void(std::int64_t, std::int64_t)>& onProgress)
{
    std::int64_t expected = -1;
    std::int64_t received = 0;
    bool tooLarge = false;
    bool sinkFailed = false;
    bool leftHttps = false;
    bool failed = false;
    QNHttpTransfer::Callbacks callbacks;
    callbacks.onResponse = [&](const QNHttpResponse& response) {
        expected = response.expectedContentLength;
        // Each response starts the count again, just as restart() empties the sink, so bytes of an
        // earlier response neither count against the limit nor stay in the result.
        received = 0;
        // A redirect must not take the update out of https either.
        leftHttps = !UpdateInstaller::IsHttps(response.url);
        failed = response.statusCode != 200;
        restart();
    };
    callbacks.onData = [&](const std::uint8_t* data, std::size_t size) {
        // An error page is not the update: only its status matters.
        if (leftHttps || failed)
            return false;
        received += static_cast<std::int64_t>(size);
        // An announced length above the limit is refused at the first block, before anything is
        // stored. The running count covers a length that is unknown (-1 passes the second test) or
        // understated.
        if (received > limit || (expected > limit)) {
            tooLarge = true;
            return false;
        }
        if (!sink(data, size)) {
            sinkFailed = true;
            return false;
        }
        if (onProgress)
            onProgress(received, expected);
        return true;
    };
    const auto result = QNHttpTransfer::perform(QNURLRequest(url, "GET"), callbacks);
    // The flags are looked at before the transfer result, because a callback that returned false
    // has ended the transfer on purpose and the flag holds the real reason.
    if (leftHttps)
        throw Refusal{"the update was redirected away from https: " + url};
    if (tooLarge)
        throw Refusal{"the download is larger than its signature allows (or than any signature file): " + url};
    if (sinkFailed)
        fail("Cannot store the update download from " + url);
    // A body dropped because of its status also counts as stopped by the receiver. It must not be
    // raised as a connection failure: the caller needs the status, for instance to tell a 404 from
    // a 503.
    if (result.errorCode != 0 && !result.stoppedByReceiver) {
        const std::string description =
            result.errorDescription.empty() ? std::string("nothing download data.") : result.errorDescription;
        throw QNException(QNExceptionName::kURLConnect, 0, description + " : " + url);
    }
    return result.response.statusCode;
}

// The status is also the exception's code, so callers can act on it without reading the text.
[[noreturn]] void raiseStatus(long status, const std::string& url)
{
    throw QNException(QNExceptionName::kHttp, static_cast<std::int32_t>(status),
                      "HTTP " + std::to_string(status) + " (" + QNHttpTransfer::localizedStringForStatusCode(status) +
                          ") : " + url);
}

// The signed statement about the archive, from its signature file.
UpdateArchiveSignature::Statement fetchStatement(const std::string& url, const std::string& publicKey)
{
    std::string text;
    const long status = fetch(
        url, static_cast<std::int64_t>(UpdateArchiveSignature::kMaxTextBytes),
        [&](const std::uint8_t* data, std::size_t size) {
            text.append(reinterpret_cast<const char*>(data), size);
            return true;
        },
        [&] { text.clear(); }, {});
    // Only these two statuses say that there is no signature file, which makes the archive
    // unsigned. Any other status, such as 503, tells nothing about the archive and is raised as a
    // download failure.
    if (status == 404 || status == 410)
        throw Refusal{"the update archive is not signed (no " + url + ")"};
    if (status != 200)
        raiseStatus(status, url);
    // A bad signature has to become a Refusal here; left as a QNException it would pass through
    // Prepare as if the download had failed.
    try {
        return UpdateArchiveSignature::Verify(text, publicKey);
    } catch (const QNException& e) {
        throw Refusal{e.reason()};
    }
}

// Writes straight to the descriptor, block by block, so the archive is not held in memory. A
// partial file is left behind on failure; Prepare removes it with the work folder.
void download(const std::string& url, const std::string& path, std::int64_t limit, QNProgress::IControl* progress,
              bool inMainThread)
{
    // O_EXCL makes this fail when the name already exists, so the data goes into a new file and
    // not through a link or into old content.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        fail("Cannot write " + path + ": " + std::strerror(errno));
    // The restart callback returns nothing, so a failed rewind is remembered here and reported
    // after the transfer. Rewinding takes both calls: ftruncate leaves the write position alone,
    // and without lseek the next response would begin after a gap of zero bytes.
    bool restartFailed = false;
    std::int32_t shown = -1;
    long status = 0;
    try {
        status = fetch(
            url, limit,
            [fd](const std::uint8_t* data, std::size_t size) {
                // write may take only part of a block, so the loop goes on from `done`; an
                // interrupted call is repeated and does not count as a failure.
                for (std::size_t done = 0; done < size;) {
                    const ssize_t n = ::write(fd, data + done, size - done);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                        return false;
                    done += static_cast<std::size_t>(n);
                }
                return true;
            },
            [&] { restartFailed = restartFailed || ::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) < 0; },
            [&](std::int64_t received, std::int64_t expected) {
                if (!progress || expected <= 0)
                    return;
                // Maps the download onto positions 20 to 50: 50 MB of 100 MB gives 20 + 30 * 50 /
                // 100 = 35. The min keeps a body longer than announced from going past 50.
                const auto position = static_cast<std::int32_t>(20 + 30 * std::min(received, expected) / expected);
                if (position != shown)
                    progress->SetPos(shown = position, inMainThread);
            });
    } catch (...) {
        ::close(fd);
        throw;
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    const bool closed = ::close(fd) == 0;
    if (restartFailed || !closed)
        fail("Cannot write " + path);
    if (status != 200)
        raiseStatus(status, url);
}

// The archive must be the one the signature describes.
void checkAgainst(const std::string& archive, const UpdateArchiveSignature::Statement& statement)
{
    std::error_code error;
    const auto size = fs::file_size(archive, error);
    // The download was capped at the signed size, so a size that differs here is normally a body
    // that ended early. Comparing it first avoids hashing such a file.
    if (error || size != statement.size)
        throw Refusal{"the update archive's size is not the signed one"};
    std::string digest;
    try {
        digest = UpdateArchiveSignature::DigestOfFile(archive);
    } catch (const QNException& e) {
        throw Refusal{e.reason()};
    }
    if (digest != statement.sha256)
        throw Refusal{"the update archive's digest is not the signed one"};
}

void removeQuietly(const fs::path& path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

} // namespace

UpdateInstaller::Preparation UpdateInstaller::Prepare(const std::string& downloadURL, const std::string& signatureURL,
                                                      const std::string& appFolderName, const std::string& publicKey,
                                                      QNProgress::IControl* progress, bool inMainThread)
{
    auto refused = [](std::string reason) {
        VLLog::Write(VLLOG_LOCATION(), "update refused: " + reason);
        return Preparation{std::nullopt, std::move(reason)};
    };
    if (publicKey.empty())
        return refused("no update public key is configured, so no update can be verified");
    // The name is appended to the work folder to form the path that is verified and installed, so
    // it must be a single path component. A slash or \"..\" could point outside that folder.
    if (appFolderName.empty() || appFolderName == "." || appFolderName == ".." ||
        appFolderName.find('/') != std::string::npos)
        return refused("unusable application folder name: " + appFolderName);
    const std::string signatureAddress = signatureURL.empty() ? SignatureURLFor(downloadURL) : signatureURL;
    if (!IsHttps(downloadURL) || !IsHttps(signatureAddress))
        return refused("the update is not offered over https: " + downloadURL);

    VellumUtil::ProgressUpdate(progress, 20, "VLUpdating", inMainThread);
    const std::string work = makeWorkFolder();
    const std::string archive = work + "/" + kArchiveName;
    Prepared prepared{work, work + "/" + appFolderName};
    try {
        const auto statement = fetchStatement(signatureAddress, publicKey);
        if (statement.size > static_cast<std::uint64_t>(kMaxArchiveBytes))
            throw Refusal{"the update archive is larger than allowed: " + downloadURL};
        // The cast cannot overflow, since the check above has limited the size to
        // kMaxArchiveBytes.
        download(downloadURL, archive, static_cast<std::int64_t>(statement.size), progress, inMainThread);
        VellumUtil::ProgressUpdate(progress, 50, "VLUpdateSave", inMainThread);
        checkAgainst(archive, statement);

        // Only an archive the signer vouches for is unpacked, and only as far as it said.
        VellumUtil::ProgressUpdate(progress, 70, "VLUpdateUnzip", inMainThread);
        // The smaller of the signed figure and the built-in maximum applies: 300000 signed entries
        // still give a budget of kMaxEntries, 200000.
        const ArchiveUnpacker::Budget budget{std::min(statement.unpackedBytes, kMaxUnpackedBytes),
                                             std::min(statement.entries, kMaxEntries)};
        try {
            ArchiveUnpacker::Unpack(archive, work, appFolderName, budget);
        } catch (const QNException& e) {
            throw Refusal{e.reason()};
        }
        // Checks the folder as it now lies on disk, so it has to come after unpacking.
        const auto verdict = UpdateVerifier::Verify(prepared.newApplication, publicKey);
        if (!verdict.accepted)
            throw Refusal{verdict.reason};
    } catch (const Refusal& refusal) {
        removeQuietly(work);
        return refused(refusal.reason);
    } catch (...) {
        removeQuietly(work);
        throw;
    }
    VellumUtil::ProgressUpdate(progress, 100, "VLUpdateUnzip", inMainThread);
    return {prepared, {}};
}

bool UpdateInstaller::IsHttps(const std::string& url)
{
    constexpr std::string_view scheme = "https://";
    // The scheme alone, with nothing after it, is not accepted either. The test also ensures that
    // the loop below stays within `url`.
    if (url.size() <= scheme.size())
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    return true;
}

std::string UpdateInstaller::SignatureURLFor(const std::string& downloadURL)
{
    // With \"a.zip?v=2\" the cut is before the question mark, giving \"a.zip.sig?v=2\".
    const std::size_t end = downloadURL.find_first_of("?#");
    if (end == std::string::npos)
        return downloadURL + ".sig";
    return downloadURL.substr(0, end) + ".sig" + downloadURL.substr(end);
}

// Works in two phases: copy everything into a staging folder, then swap part by part with renames.
// Nothing installed has moved until the whole copy has succeeded. Top-level entries that the new
// version lacks stay where they are.
void UpdateInstaller::Install(const Prepared& prepared, const std::string& appPath, const Rename& rename)
{
    const auto move = [&rename](const fs::path& from, const fs::path& to, std::error_code& error) {
        if (rename)
            rename(from, to, error);
        else
            fs::rename(from, to, error);
    };
    const fs::path app(appPath);
    const fs::path staging = app / kStagingName;
    const fs::path backup = app / kBackupName;
    removeQuietly(staging);
    removeQuietly(backup);

    // Copy into the application folder first, so that putting each part in place is a rename
    // on one file system and a failure half-way can be undone.
    std::error_code error;
    fs::create_directory(staging, error);
    if (!error)
        fs::create_directory(backup, error);
    std::vector<std::string> parts;
    if (!error) {
        for (fs::directory_iterator it(prepared.newApplication, error); !error && it != fs::directory_iterator();
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (name == UpdateManifest::kLibraryFolder)
                continue;
            // Links are copied as links; following them would put a second copy of the target in
            // their place.
            fs::copy(it->path(), staging / name, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
            if (error)
                break;
            parts.push_back(name);
            // Copied folders are made under this process's umask; the installed modes are the
            // normalised ones whatever it is.
            try {
                ArchiveUnpacker::NormaliseModes((staging / name).string());
            } catch (const QNException&) {
                // Turned into an error code so that the shared clean-up below runs instead of the
                // exception leaving the method.
                error = std::make_error_code(std::errc::permission_denied);
                break;
            }
        }
    }
    if (error) {
        removeQuietly(staging);
        removeQuietly(backup);
        fail("Cannot copy the new version into " + appPath + ": " + error.message());
    }

    std::vector<std::string> movedAside;
    std::vector<std::string> placed;
    for (const auto& name : parts) {
        // symlink_status looks at the link itself, so an installed link with a missing target is
        // still moved aside.
        if (fs::exists(fs::symlink_status(app / name))) {
            move(app / name, backup / name, error);
            if (error)
                break;
            // Recorded before the new part is placed. If bin is swapped, lib is moved aside and
            // placing lib then fails, `placed` holds bin and `movedAside` holds bin and lib, so
            // both old parts are put back.
            movedAside.push_back(name);
        }
        move(staging / name, app / name, error);
        if (error)
            break;
        placed.push_back(name);
    }
    if (error) {
        const std::string reason = error.message();
        std::error_code ignored;
        // The new parts have to leave first, because the old ones return to the same names. The
        // undo calls fs::rename directly, so a `rename` that fails on a chosen part does not
        // disturb it.
        for (auto it = placed.rbegin(); it != placed.rend(); ++it)
            fs::rename(app / *it, staging / *it, ignored);
        for (auto it = movedAside.rbegin(); it != movedAside.rend(); ++it)
            fs::rename(backup / *it, app / *it, ignored);
        removeQuietly(staging);
        removeQuietly(backup);
        fail("Cannot install the new version into " + appPath + ": " + reason);
    }
    removeQuietly(staging);
    removeQuietly(backup);
    Discard(prepared);
}

void UpdateInstaller::Discard(const Prepared& prepared)
{
    if (!prepared.workFolder.empty())
        removeQuietly(prepared.workFolder);
}
