#pragma once
#include <optional>
#include <string>

#include "common/QNXmlValue.h"

class VellumConfigFile;

// The web-library server as the update check sees it. Waiting calls; worker threads only.
class VellumServerUtil final {
public:
    // "https://host:port" ("http://" in debug mode) from the settings "license_host" and
    // "license_port" of that library. A host that already carries ":port" is used as it is.
    static std::string GetServerAddress(bool ownLibrary, const std::string& libraryId);
    static std::string GetServerAddress(const VellumConfigFile& config);

    // The update check: POST <server>/Vellum/GetVersion; the answer's children as a dictionary.
    // Raises the HTTP helper's and the XML reader's exceptions.
    static QNXmlDict GetVersion(const std::string& libraryId, const std::string& programSuffix, bool ownLibrary);

    // "<StatusDescription>(<Status>)", with the storage statuses worded for the user.
    static std::string GetResponseDescription(const QNXmlDict& response);

    // Trusts the extra CA certificates named by the library's "ca_bundle" setting, if any.
    static void ApplyCABundleSetting(const VellumConfigFile& config);

    static constexpr const char* kProgramName = "VellumLibraryLinux";
    static constexpr const char* kOSName = "LINUX";
};
