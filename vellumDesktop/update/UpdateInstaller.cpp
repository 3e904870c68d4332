#include "UpdateInstaller.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "QNException.h"
#include "QNHttpTransfer.h"
#include "QNUtilFile.h"
#include "UpdateManifest.h"
#include "UpdateVerifier.h"
#include "VLLog.h"
#include "VellumUtilFile.h"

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
    std::string pattern = QNUtil::temporaryDirectory() + "VLupdate-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        fail("Cannot create a temporary folder for the update: " + std::string(std::strerror(errno)));
    return pattern;
}

void download(const std::string& url, const std::string& path, QNProgress::IControl* progress, bool inMainThread)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        fail("Cannot write " + path + ": " + std::strerror(errno));
    std::int64_t expected = -1;
    std::int64_t received = 0;
    std::int32_t shown = -1;
    bool writeFailed = false;
    bool tooLarge = false;
    QNHttpTransfer::Callbacks callbacks;
    callbacks.onResponse = [&](const QNHttpResponse& response) {
        expected = response.expectedContentLength;
        received = 0;
        writeFailed = ::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) < 0;
    };
    callbacks.onData = [&](const std::uint8_t* data, std::size_t size) {
        received += static_cast<std::int64_t>(size);
        if (received > UpdateInstaller::kMaxArchiveBytes) {
            tooLarge = true;
            return false;
        }
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                writeFailed = true;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        if (progress && expected > 0) {
            const auto position = static_cast<std::int32_t>(20 + 30 * std::min(received, expected) / expected);
            if (position != shown)
                progress->SetPos(shown = position, inMainThread);
        }
        return true;
    };
    const auto result = QNHttpTransfer::perform(QNURLRequest(url, "GET"), callbacks);
    const bool closed = ::close(fd) == 0;
    if (tooLarge)
        fail("The update archive is larger than allowed: " + url);
    if (writeFailed || !closed)
        fail("Cannot write " + path);
    if (result.errorCode != 0 && !result.stoppedByReceiver) {
        const std::string description =
            result.errorDescription.empty() ? std::string("nothing download data.") : result.errorDescription;
        throw QNException(QNExceptionName::kURLConnect, 0, description + " : " + url);
    }
    const long status = result.response.statusCode;
    if (status != 200)
        throw QNException(QNExceptionName::kHttp, static_cast<std::int32_t>(status),
                          "HTTP " + std::to_string(status) + " (" + QNHttpTransfer::localizedStringForStatusCode(status) +
                              ") : " + url);
}

void removeQuietly(const fs::path& path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

} // namespace

UpdateInstaller::Preparation UpdateInstaller::Prepare(const std::string& downloadURL, const std::string& appFolderName,
                                                      const std::string& publicKey, QNProgress::IControl* progress,
                                                      bool inMainThread)
{
    if (publicKey.empty())
        return {std::nullopt, "no update public key is configured, so no update can be verified"};
    if (appFolderName.empty() || appFolderName == "." || appFolderName == ".." ||
        appFolderName.find('/') != std::string::npos)
        return {std::nullopt, "unusable application folder name: " + appFolderName};

    VellumUtil::ProgressUpdate(progress, 20, "VLUpdating", inMainThread);
    const std::string work = makeWorkFolder();
    const std::string archive = work + "/" + kArchiveName;
    try {
        download(downloadURL, archive, progress, inMainThread);
    } catch (...) {
        removeQuietly(work);
        throw;
    }
    VellumUtil::ProgressUpdate(progress, 50, "VLUpdateSave", inMainThread);

    VellumUtil::ProgressUpdate(progress, 70, "VLUpdateUnzip", inMainThread);
    const int status = VellumUtil::UnzipFile(archive);
    Prepared prepared{work, work + "/" + appFolderName};
    std::string refusal;
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        refusal = "the update archive could not be unpacked cleanly";
    } else {
        const auto verdict = UpdateVerifier::Verify(prepared.newApplication, publicKey);
        refusal = verdict.reason;
    }
    if (!refusal.empty()) {
        VLLog::Write(VLLOG_LOCATION(), "update refused: " + refusal);
        removeQuietly(work);
        return {std::nullopt, refusal};
    }
    VellumUtil::ProgressUpdate(progress, 100, "VLUpdateUnzip", inMainThread);
    return {prepared, {}};
}

void UpdateInstaller::Install(const Prepared& prepared, const std::string& appPath)
{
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
            fs::copy(it->path(), staging / name, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
            if (error)
                break;
            parts.push_back(name);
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
        if (fs::exists(fs::symlink_status(app / name))) {
            fs::rename(app / name, backup / name, error);
            if (error)
                break;
            movedAside.push_back(name);
        }
        fs::rename(staging / name, app / name, error);
        if (error)
            break;
        placed.push_back(name);
    }
    if (error) {
        const std::string reason = error.message();
        std::error_code ignored;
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
