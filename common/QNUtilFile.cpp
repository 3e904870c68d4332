/*
 * Works on files and folders through POSIX calls and std::filesystem, and finds the system folders
 * that other code asks for by number. Most failures come back as a bool or are dropped; only the
 * home lookup throws, and getDirPath passes that on. Optional paths that are absent count as
 * nothing to do. The path helpers work purely on text, and createFileWithDirectory uses them to
 * find the parent it must create first. Names for temporary files come from probing the disk, so
 * they are free only at the moment of the check.
 */
#include "common/QNUtilFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/QNException.h"
#include "common/QNUtilSystem.h"
#include "common/VellumUtilFile.h"

namespace QNUtil {

namespace {

constexpr const char* kMakerFolder = "Vellum";

// The mask keeps the permission, set-id and sticky bits and drops file type bits, so a full
// st_mode such as 0100644 becomes 0644.
mode_t modeOf(const QNFileAttributes& attributes, mode_t fallback)
{
    return attributes.permissions.value_or(fallback) & 07777;
}

// A relative or empty value is ignored, as the XDG convention asks. The home folder is looked up
// only for the fallback, so a missing home does no harm while the variable is usable.
std::string xdgFolder(const char* variable, const char* fallbackBelowHome)
{
    if (const char* value = std::getenv(variable); value && *value == '/')
        return value;
    return homeDirectory() + "/" + fallbackBelowHome;
}

} // namespace

std::string homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    passwd entry{};
    passwd* result = nullptr;
    char buffer[4096];
    // The entry's strings live in the local buffer, so pw_dir has to be copied into the returned
    // string before this function ends.
    const int error = ::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &result);
    if (result && result->pw_dir && *result->pw_dir)
        return result->pw_dir;
    // getpwuid_r returns 0 with a null result when the user has no entry; ENOENT then gives the
    // exception a meaningful number.
    const int number = error ? error : ENOENT;
    throw QNException(QNExceptionName::kOSError, number, format("%s : %d", "find folder failed.", number));
}

QNFileAttributes createFileAttr(mode_t permissions)
{
    return QNFileAttributes{permissions};
}

// Works from the top down: "/a/b/c" tries "/a", "/a/b" and "/a/b/c" in turn. The leading slash
// gives an empty prefix, which is skipped, and an empty path succeeds without creating anything.
bool createDirectory(const std::optional<std::string>& path, const QNFileAttributes& attributes)
{
    if (!path)
        return true;
    const mode_t mode = modeOf(attributes, 0777);
    std::string prefix;
    std::size_t start = 0;
    const std::string& full = *path;
    while (start <= full.size()) {
        const std::size_t slash = full.find('/', start);
        const std::size_t end = slash == std::string::npos ? full.size() : slash;
        prefix = full.substr(0, end);
        if (!prefix.empty() && !fileExists(prefix)) {
            // EEXIST is accepted because another process may create the folder between the check
            // and this call.
            if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
                return false;
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

bool createFileWithDirectory(const std::optional<std::string>& path, const QNFileAttributes& fileAttributes,
                             const QNFileAttributes& folderAttributes)
{
    if (!path)
        return true;
    // The result can be ignored: if the parent is still missing, the open below fails and reports
    // it. A bare file name has an empty parent, which creates nothing.
    createDirectory(deletingLastPathComponent(*path), folderAttributes);
    // O_EXCL: an existing file is never touched, even if it appears between check and create.
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modeOf(fileAttributes, 0644));
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool setAllFileAttributes(const std::string& path, const QNFileAttributes& attributes, bool recursive)
{
    if (!attributes.permissions)
        return true;
    const mode_t mode = modeOf(attributes, 0644);
    ::chmod(path.c_str(), mode);
    if (recursive && isDirectory(path)) {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(path, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            // chmod follows links, so links are skipped to leave their targets, possibly outside
            // this tree, unchanged.
            if (!it->is_symlink())
                ::chmod(it->path().c_str(), mode);
        }
    }
    return true;
}

// Removes a folder with all its contents, but for a link only the link itself. Errors are dropped,
// so a caller that must know has to check afterwards.
void removeFileIfExist(const std::optional<std::string>& path)
{
    if (!path)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(*path, ignored);
}

// lstat does not follow links, so a dangling link still counts as existing and getUniqueFilePath
// will not offer its name. isDirectory does follow them.
bool fileExists(const std::string& path)
{
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0;
}

bool isDirectory(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder is joined as it stands, so it must end with "/", as temporaryDirectory() ensures.
// Three digits are a minimum: "999" is followed by "1000".
std::string getUniqueFilePath(const std::string& folder, const std::optional<std::string>& prefix)
{
    const std::string stem = folder + prefix.value_or(std::string());
    for (long number = 0;; ++number) {
        std::string candidate = stem + format("%03ld", number);
        if (!fileExists(candidate))
            return candidate;
    }
}

std::string temporaryDirectory()
{
    std::string folder = "/tmp";
    if (const char* value = std::getenv("TMPDIR"); value && *value == '/')
        folder = value;
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

std::string getTempFilePath(const std::optional<std::string>& prefix)
{
    return getUniqueFilePath(temporaryDirectory(), prefix);
}

std::optional<std::string> getDirPath(int kind, bool create, const QNFileAttributes& folderAttributes)
{
    std::string path;
    switch (kind) {
    case Path::UserPreferences:
        path = xdgFolder("XDG_CONFIG_HOME", ".config");
        break;
    case Path::LocalPreferences:
        path = "/etc/xdg";
        break;
    case Path::LocalPreferencesMaker:
        path = std::string("/etc/xdg/") + kMakerFolder;
        break;
    case Path::NetworkTemporary:
        path = temporaryDirectory();
        path.pop_back();
        break;
    case Path::ApplicationSupport:
        path = "/usr/local/share";
        break;
    case Path::ApplicationSupportMaker:
        path = std::string("/usr/local/share/") + kMakerFolder;
        break;
    case Path::UserInternetPlugins:
        path = homeDirectory() + "/.mozilla/plugins";
        break;
    case Path::LocalInternetPlugins:
        path = "/usr/lib/mozilla/plugins";
        break;
    default:
        return std::nullopt;
    }
    // The path is returned whether or not the creation succeeds.
    if (create && !fileExists(path))
        createDirectory(path, folderAttributes);
    return path;
}

// An empty path adds no slash, so a relative component does not turn into an absolute one.
std::string appendPathComponent(const std::string& path, const std::string& component)
{
    if (path.empty())
        return component;
    if (path.back() == '/')
        return path + component;
    return path + "/" + component;
}

// Trailing slashes do not count: "/a/b/" gives "b". The trimming stops at one character, so "/"
// gives an empty string.
std::string lastPathComponent(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// "/a/b/" gives "/a", "/a" gives "/", and a name without a slash gives an empty string.
std::string deletingLastPathComponent(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    return trimmed.substr(0, slash);
}

bool OpenURLWithBrowser(const std::string& address, const std::string& /*browserIdentifier*/)
{
    return VellumUtil::LaunchApplication({"xdg-open", address}) == 0;
}

} // namespace QNUtil
