#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The distributor's read-only values in the application's Resources/custom.plist, and the
// deployment settings kept there (hosts, keys, identifiers) with their built-in defaults.
// Reads the file on every call; safe from any thread.
class CustomFile final {
public:
    // Resources/custom.plist of the running application folder.
    static std::string GetPath();

    static std::int64_t GetOwnerID(); // 0 when absent
    static std::optional<std::string> GetHelpUrl(); // nullopt when absent
    static std::optional<std::string> GetCustomName(); // nullopt when absent

    // Deployment settings: the file's value when present and non-empty, else the default.
    static std::string GetProductIdentifier();
    static std::string GetProductionHost();
    static std::string GetStagingHost();
    static std::string GetSupportLinkURL();
    static std::string GetAtRestKey(); // base16
    static std::string GetUpdatePublicKey(); // base16

    // Any string value of the file (nullopt when absent or empty).
    static std::optional<std::string> GetString(const std::string& key);
};
