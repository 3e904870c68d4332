/*
 * Collects file, process and content-type helpers: unique file creation, MD5 digests, running
 * external programs, type codes and a check for running instances. LaunchApplication and UnzipFile
 * share spawnAndWait, which blocks until the child ends, and differ in program lookup, working
 * folder and handling of standard error. The unzip program and the application type are
 * process-wide settings behind one mutex; the other functions keep no state between calls.
 */
#include "common/VellumUtilFile.h"

#include <cerrno>
#include <iterator>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <strings.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include "common/ChildProcess.h"
#include "common/QNMd5.h"
#include "common/QNUtilCodec.h"
#include "common/QNUtilFile.h"
#include "common/QNUtilSystem.h"
#include "common/WebLibVocabulary.h"

namespace VellumUtil {

namespace {

// Guards both g_unzipProgram and g_appType; take it for every access to either.
std::mutex g_settingsMutex;
std::string g_unzipProgram = "/usr/bin/unzip";
int g_appType = 0;

// Runs argv with standard input from /dev/null and its standard output (and, when asked, standard
// error) read and discarded; returns the wait status, -1 when it could not start.
int spawnAndWait(const std::vector<std::string>& argv, const std::optional<std::string>& workingFolder,
                 bool captureStderr, bool searchPath)
{
    ChildProcess::Options options;
    options.output = ChildProcess::Stream::pipe();
    options.errorToOutput = captureStderr;
    options.workingFolder = workingFolder;
    options.searchPath = searchPath;
    try {
        ChildProcess child(argv, options);
        // Draining the pipe while waiting is necessary: a child that writes more than the pipe can
        // hold would otherwise block and not exit.
        return child.communicate({}, nullptr, nullptr);
    } catch (const std::system_error&) {
        return -1;
    }
}

} // namespace

std::string GetUniqueFilePath(const std::string& folder, int nameLength, const QNFileAttributes& fileAttributes,
                              const QNFileAttributes& folderAttributes, const std::optional<std::string>& extension)
{
    // Each random byte becomes two hex digits, so a length of 16 takes 8 bytes, and an odd 15
    // takes 7 bytes and gives 14 digits.
    const std::size_t bytes = nameLength > 0 ? static_cast<std::size_t>(nameLength / 2) : 0;
    for (;;) {
        // The folder is joined without a separator, so it has to end in "/".
        std::string path = folder + QNUtil::base16enc(QNUtil::randomData(bytes), false);
        if (extension)
            path += "." + *extension;
        if (QNUtil::fileExists(path))
            continue;
        // Exclusive creation: a name taken in the meantime by someone else is simply skipped.
        if (QNUtil::createFileWithDirectory(path, fileAttributes, folderAttributes))
            return path;
        // Creation failed, and this tells the two causes apart: if the file exists now, another
        // process took the name and the loop tries a new one.
        if (!QNUtil::fileExists(path))
            return path; // the folder cannot be written; the caller's write will report it
    }
}

std::string GetFileHash(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return {};
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    constexpr std::size_t kBlock = 1048576;
    std::vector<std::uint8_t> block(kBlock);
    QNMd5 md5;
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), kBlock);
        // A read interrupted by a signal has consumed nothing, so it is repeated without touching
        // the digest.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            // A read error gives the same empty text as a failed open, so a digest of only part of
            // the file is not returned.
            return {};
        }
        if (n == 0)
            break;
        md5.update(block.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return QNUtil::base16enc(md5.final(), false);
}

int LaunchApplication(const std::vector<std::string>& argv)
{
    return spawnAndWait(argv, std::nullopt, false, true);
}

void SetUnzipProgram(const std::string& path)
{
    std::lock_guard lock(g_settingsMutex);
    g_unzipProgram = path;
}

int UnzipFile(const std::string& archivePath)
{
    std::string program;
    {
        std::lock_guard lock(g_settingsMutex);
        // Copied under the lock and used after it, so a long extraction doesn't hold up
        // SetUnzipProgram or the application type calls.
        program = g_unzipProgram;
    }
    std::string folder = QNUtil::deletingLastPathComponent(archivePath);
    // A bare file name has no folder part, and the child then stays in the current folder.
    // Standard error is drained along with the output, and the program is not searched for in
    // PATH.
    return spawnAndWait({program, archivePath}, folder.empty() ? std::optional<std::string>() : folder, true, false);
}

int contentsTypeStrToEnum(const std::string& name)
{
    // The position in the table is the type code, so the order must not change. Slot 0 is a null
    // pointer standing for "unknown", which is why the loop starts at 1; "epub" gives 6.
    static constexpr const char* kNames[] = {nullptr, "PDF",    "QNPDF", "XMDF",  ".BOOK", "QNM",
                                             "EPUB",  "QNEPUB", "VLC",   "QNVLC", "QNPDFX"};
    // Ties the table's length to the last enum value. A new type needs its name here, an updated
    // assertion and a higher loop bound below.
    static_assert(std::size(kNames) == static_cast<std::size_t>(ContentsType::Qnpdfx) + 1);
    for (int code = 1; code <= 10; ++code)
        if (::strcasecmp(name.c_str(), kNames[code]) == 0)
            return code;
    return 0;
}

std::string contentsTypeStrToNum(const std::string& name)
{
    return QNUtil::format("%d", contentsTypeStrToEnum(name));
}

bool isSupportedContentsType(int code)
{
    return isSupported(static_cast<ContentsType>(code));
}

bool IsAlreadyBooted(const std::string& applicationPath)
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    const std::string self = std::to_string(::getpid());
    while (dirent* entry = ::readdir(proc)) {
        const std::string pid = entry->d_name;
        // Only all-digit entries in /proc are processes. The caller's own is skipped, or a program
        // would find itself.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
            continue;
        char buffer[4096];
        // readlink adds no terminating zero, so the string is built from the returned length. The
        // call also fails for kernel threads and for processes the user may not inspect; those are
        // passed over.
        const ssize_t n = ::readlink(("/proc/" + pid + "/exe").c_str(), buffer, sizeof buffer - 1);
        if (n <= 0)
            continue;
        const std::string exe(buffer, static_cast<std::size_t>(n));
        // Dropping two components leads from the executable to the application folder:
        // "/opt/app/bin/prog" gives "/opt/app". A program at another depth does not match.
        if (QNUtil::deletingLastPathComponent(QNUtil::deletingLastPathComponent(exe)) == applicationPath) {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

int GetAppType()
{
    std::lock_guard lock(g_settingsMutex);
    return g_appType;
}

void SetAppType(int type)
{
    std::lock_guard lock(g_settingsMutex);
    g_appType = type;
}

std::string ConvertDownloadID(const std::string& downloadId, const std::string& userId)
{
    // The two IDs are joined with no separator and in this order; changing either would give
    // different digests for the same pair.
    return QNUtil::base16enc(QNMd5::hash(downloadId + userId), false);
}

} // namespace VellumUtil
