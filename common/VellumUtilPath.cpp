#include "VellumUtilPath.h"

#include <cstdlib>
#include <unistd.h>

#include "CustomFile.h"
#include "QNUtilFile.h"

namespace VellumUtil {

using QNUtil::appendPathComponent;

std::string GetMyAppPath()
{
    if (const char* bundle = std::getenv("VELLUM_BUNDLE"); bundle && *bundle) {
        std::string path = bundle;
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    }
    // The running program does not move: its folder is looked up once (every library path asks).
    static const std::string fromProgram = [] {
        char buffer[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0)
            return std::string(".");
        // <application folder>/bin/<program>
        return QNUtil::deletingLastPathComponent(
            QNUtil::deletingLastPathComponent(std::string(buffer, static_cast<std::size_t>(n))));
    }();
    return fromProgram;
}

std::string GetMyAppDirectory()
{
    return QNUtil::deletingLastPathComponent(GetMyAppPath());
}

std::optional<std::string> GetDirPath(int kind, bool create, const QNFileAttributes& folderAttributes)
{
    const std::string root = appendPathComponent(GetMyAppPath(), "Vellum");
    std::string path;
    switch (kind) {
    case RootDir:
        path = root;
        break;
    case ContentsDir:
        path = appendPathComponent(root, "contents");
        break;
    case ConfigDir:
        path = appendPathComponent(root, "config");
        break;
    case AppDir:
        path = appendPathComponent(root, "app");
        break;
    case VersionedAppDir:
        path = appendPathComponent(appendPathComponent(root, "app"), std::string("mac-") + kAppVersion);
        break;
    case ResourceDir:
        path = appendPathComponent(GetMyAppPath(), "VellumResource");
        break;
    case IconDir:
        path = appendPathComponent(root, "icon");
        break;
    default:
        return std::nullopt;
    }
    if (create && !QNUtil::fileExists(path))
        QNUtil::createDirectory(path, folderAttributes);
    return path;
}

std::optional<std::string> GetFilePath(int kind, bool create, const QNFileAttributes& fileAttributes,
                                       const QNFileAttributes& folderAttributes)
{
    std::optional<std::string> path;
    switch (kind) {
    case LibraryDB:
        path = appendPathComponent(*GetDirPath(ContentsDir), "contents");
        break;
    case IdentityDB:
        path = appendPathComponent(*GetDirPath(ConfigDir), "identity");
        break;
    case ConfigDB:
        path = appendPathComponent(*GetDirPath(ConfigDir), "config");
        break;
    case AppMarker:
        path = appendPathComponent(*GetDirPath(AppDir), "mac");
        break;
    case VersionInfoFile:
        path = appendPathComponent(*QNUtil::getDirPath(QNUtil::Path::UserPreferences, false, {}),
                                   CustomFile::GetProductIdentifier() + ".settings.plist");
        break;
    case SettingsFile:
        path = appendPathComponent(*GetDirPath(ConfigDir), "config.plist");
        break;
    default:
        return std::nullopt;
    }
    if (create && !QNUtil::fileExists(*path))
        QNUtil::createFileWithDirectory(path, fileAttributes, folderAttributes);
    return path;
}

bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace VellumUtil
