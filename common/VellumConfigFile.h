#pragma once
#include <optional>
#include <string>

// The library's settings file: string keys and values in an XML property list, read whole on
// every access and written atomically, so several threads and programs may use it without locks
// (the last writer wins).
class VellumConfigFile final {
public:
    // With `ownLibrary`, the settings file of this application's library (created empty when
    // missing); otherwise that of the library registered under `libraryId`.
    explicit VellumConfigFile(bool ownLibrary = true, const std::string& libraryId = {});
    // A settings file at an explicit path (created empty when missing).
    static VellumConfigFile atPath(const std::string& path);

    // The non-empty stored value, else the key's default (nullopt for keys without one).
    std::optional<std::string> GetConfigInfo(const std::string& key) const;
    // Stores a non-empty value; an empty value changes nothing.
    void SetConfigInfo(const std::string& key, const std::string& value) const;
    bool IsDebugMode() const;

    // The web-library hosts for this library: "production_host"/"staging_host" of this file,
    // else the deployment settings.
    std::string GetProductionHost() const;
    std::string GetStagingHost() const;

    const std::string& path() const { return m_path; }

private:
    struct AtPath { };
    VellumConfigFile(AtPath, std::string path);
    std::optional<std::string> storedValue(const std::string& key) const;

    std::string m_path;
};
