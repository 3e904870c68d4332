#pragma once
#include <optional>
#include <string>

#include "common/QNFileAttributes.h"

namespace QNUtil {

// Well-known system folders (XDG equivalents of the platform's folder finder).
namespace Path {
enum DirType {
    UserPreferences = 1,
    LocalPreferences = 2,
    LocalPreferencesMaker = 3,
    NetworkTemporary = 4,
    ApplicationSupport = 5,
    ApplicationSupportMaker = 6,
    UserInternetPlugins = 7,
    LocalInternetPlugins = 8,
};
}

QNFileAttributes createFileAttr(mode_t permissions);
// Creates every missing component of `path`; false at the first creation that fails.
bool createDirectory(const std::optional<std::string>& path, const QNFileAttributes& attributes);
// Creates the parent folders and an empty file; false if the file already exists.
bool createFileWithDirectory(const std::optional<std::string>& path, const QNFileAttributes& fileAttributes,
                             const QNFileAttributes& folderAttributes);
// Applies the permissions to the path (and everything below it when recursive); always true.
bool setAllFileAttributes(const std::string& path, const QNFileAttributes& attributes, bool recursive);
void removeFileIfExist(const std::optional<std::string>& path);
bool fileExists(const std::string& path);
bool isDirectory(const std::string& path);
// folder + prefix + "000", "001", ... : the first that does not exist (not created).
std::string getUniqueFilePath(const std::string& folder, const std::optional<std::string>& prefix);
std::string getTempFilePath(const std::optional<std::string>& prefix);
// The system folder of that kind, created when asked; nullopt for an unknown kind.
// Raises "QNOSErrorException" when the user's home cannot be found.
std::optional<std::string> getDirPath(int kind, bool create, const QNFileAttributes& folderAttributes);
// The user's home: $HOME, else the password database's entry for the user. Raises
// "QNOSErrorException" when neither names one.
std::string homeDirectory();
// The user's temporary folder ($TMPDIR or /tmp), with a trailing "/".
std::string temporaryDirectory();
// Path helpers on text.
std::string appendPathComponent(const std::string& path, const std::string& component);
std::string lastPathComponent(const std::string& path);
std::string deletingLastPathComponent(const std::string& path);
// Opens the address in the user's default browser (the browser identifier names a preference
// that this platform does not have). Returns false when no opener could be started.
bool OpenURLWithBrowser(const std::string& address, const std::string& browserIdentifier);

} // namespace QNUtil
