/*
 * Turns folder and file kinds into paths and can create what is missing. File kinds build on
 * GetDirPath, which in turn starts from the library's parent folder chosen by the layout code. Two
 * kinds lie outside the "Vellum" tree: the helpers folder and the version info file.
 */
#include "common/VellumUtilPath.h"

#include "common/CustomFile.h"
#include "common/QNUtilFile.h"
#include "common/VellumUtilLayout.h"

namespace VellumUtil {

using QNUtil::appendPathComponent;

std::string GetMyAppPath()
{
    return GetLibraryParentPath();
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
        // With the parent folder "/data" this gives "/data/Vellum/app/mac-0.90.0", so a new
        // kAppVersion moves to a new folder.
        path = appendPathComponent(appendPathComponent(root, "app"), std::string("mac-") + kAppVersion);
        break;
    case ResourceDir:
        path = GetHelpersPath();
        break;
    case IconDir:
        path = appendPathComponent(root, "icon");
        break;
    default:
        return std::nullopt;
    }
    // Attributes apply only to a folder made here; an existing one keeps its own. Without `create`
    // the disk is not consulted, so a returned path does not show that the folder exists.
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
        // Dereferencing is valid because GetDirPath returns nullopt only for kinds its switch does
        // not list. `create` stays false here; missing folders are made together with the file
        // below.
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
        // The same path as VellumVerInfoFile::PathForCustomName gives for no custom name; change
        // both together.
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
    // A std::string can hold a NUL, where C file calls would stop reading the name. Dots are
    // refused only as the whole name, so "a..b" passes.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace VellumUtil
