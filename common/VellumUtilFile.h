#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/QNFileAttributes.h"

namespace VellumUtil {

// folder + <random lower-case hex name of nameLength/2 bytes>[.extension], created empty.
std::string GetUniqueFilePath(const std::string& folder, int nameLength, const QNFileAttributes& fileAttributes,
                              const QNFileAttributes& folderAttributes, const std::optional<std::string>& extension);
// MD5 of the whole file as 32 lower-case hex digits; "" when it cannot be opened read-write.
std::string GetFileHash(const std::string& path);
// Runs the program argv[0] with the argument vector (no shell), discards its standard output and
// waits. Returns the wait status as the system reports it; -1 when it could not be started.
int LaunchApplication(const std::vector<std::string>& argv);
// Runs /usr/bin/unzip on the archive in the archive's own folder; returns the wait status.
int UnzipFile(const std::string& archivePath);
// The unzip program used by UnzipFile (a setting for systems that keep it elsewhere).
void SetUnzipProgram(const std::string& path);

// Content type codes from type names (letter case ignored).
int contentsTypeStrToEnum(const std::string& name);
std::string contentsTypeStrToNum(const std::string& name);
bool isSupportedContentsType(int code);

// Whether a running process was started from the application folder at that path.
bool IsAlreadyBooted(const std::string& applicationPath);

// Which program of the product is running: 1 desktop application, 2 reader plug-in, 3 browser plug-in.
int GetAppType();
void SetAppType(int type);

// Lower-case hex MD5 of the download ID's bytes followed by the user ID's.
std::string ConvertDownloadID(const std::string& downloadId, const std::string& userId);

} // namespace VellumUtil
