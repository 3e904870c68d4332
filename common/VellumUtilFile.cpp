#include "VellumUtilFile.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include "QNMd5.h"
#include "QNUtilCodec.h"
#include "QNUtilFile.h"
#include "QNUtilSystem.h"

extern char** environ;

namespace VellumUtil {

namespace {

std::mutex g_settingsMutex;
std::string g_unzipProgram = "/usr/bin/unzip";
int g_appType = 0;

// Spawns argv with standard input from /dev/null and standard output (and, when asked, standard
// error) read and discarded in blocks of 1024 bytes; waits and returns the wait status.
int spawnAndWait(const std::vector<std::string>& argv, const std::optional<std::string>& workingFolder,
                 bool captureStderr, bool searchPath)
{
    if (argv.empty())
        return -1;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    if (captureStderr)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    if (workingFolder)
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder->c_str());

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    const int error = searchPath ? ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ)
                                 : ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (error != 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    char block[1024];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], block, sizeof block);
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

} // namespace

std::string GetUniqueFilePath(const std::string& folder, int nameLength, const QNFileAttributes& fileAttributes,
                              const QNFileAttributes& folderAttributes, const std::optional<std::string>& extension)
{
    const std::size_t bytes = nameLength > 0 ? static_cast<std::size_t>(nameLength / 2) : 0;
    for (;;) {
        std::string path = folder + QNUtil::base16enc(QNUtil::randomData(bytes), false);
        if (extension)
            path += "." + *extension;
        if (QNUtil::fileExists(path))
            continue;
        // Exclusive creation: a name taken in the meantime by someone else is simply skipped.
        if (QNUtil::createFileWithDirectory(path, fileAttributes, folderAttributes))
            return path;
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
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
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
        program = g_unzipProgram;
    }
    std::string folder = QNUtil::deletingLastPathComponent(archivePath);
    return spawnAndWait({program, archivePath}, folder.empty() ? std::optional<std::string>() : folder, true, false);
}

int contentsTypeStrToEnum(const std::string& name)
{
    static constexpr const char* kNames[] = {nullptr, "PDF", "QNPDF", "XMDF", ".BOOK", "QNM",
                                             "EPUB",  "QNEPUB", "VLC", "QNVLC", "QNPDFX"};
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
    return code == 1 || code == 2 || code == 10;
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
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
            continue;
        char buffer[4096];
        const ssize_t n = ::readlink(("/proc/" + pid + "/exe").c_str(), buffer, sizeof buffer - 1);
        if (n <= 0)
            continue;
        const std::string exe(buffer, static_cast<std::size_t>(n));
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
    return QNUtil::base16enc(QNMd5::hash(downloadId + userId), false);
}

} // namespace VellumUtil
