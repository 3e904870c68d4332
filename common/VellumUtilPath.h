#pragma once
#include <optional>
#include <string>

#include "common/QNFileAttributes.h"

// Paths of the library's own folder tree. No other code builds these paths by hand.
namespace VellumUtil {

enum DirType {
    RootDir = 1,
    ContentsDir = 2,
    ConfigDir = 3,
    AppDir = 4,
    VersionedAppDir = 5,
    ResourceDir = 6,
    IconDir = 7,
};

enum FileType {
    LibraryDB = 1,
    IdentityDB = 2,
    ConfigDB = 3,
    AppMarker = 4,
    VersionInfoFile = 5,
    SettingsFile = 6,
};

// The application version that names the versioned application folder.
inline constexpr const char* kAppVersion = "0.90.0";

// The folder that holds the library folder "Vellum" (GetLibraryParentPath): $VELLUM_LIBRARY;
// else the application folder; in a system install $XDG_DATA_HOME/vellum-desktop. Resources are
// found through GetResourceBundlePath, not here.
std::string GetMyAppPath();
// The folder that contains that folder.
std::string GetMyAppDirectory();

// Resolves a folder kind; creates it (and its parents) when `create` is set and it is missing.
// nullopt for an unknown kind.
std::optional<std::string> GetDirPath(int kind, bool create = false, const QNFileAttributes& folderAttributes = {});
// Resolves a file kind; creates its folders and an empty file when `create` is set and it is missing.
std::optional<std::string> GetFilePath(int kind, bool create = false, const QNFileAttributes& fileAttributes = {},
                                       const QNFileAttributes& folderAttributes = {});

// Whether a name taken from outside (a server, a downloaded database) can name a file inside one
// of the library's folders: not empty, not "." or "..", no "/" and no NUL.
bool IsPlainFileName(const std::string& name);

} // namespace VellumUtil
