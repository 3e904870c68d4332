#pragma once
#include <optional>
#include <string>

#include "common/PropertyListFile.h"
#include "common/QNTypes.h"

// The per-user registry of installed library applications shared by the programs of the product:
// library ID -> {"Version", "RootPath", "LibraryID", "UserID", "LastUpdate"}. Every change is a
// read-modify-write of the whole file with an atomic replace (the last writer wins); a missing,
// damaged or foreign file reads as empty and is repaired by the next write.
class VellumVerInfoFile final {
public:
    using Entry = QNStringDict;
    using AllEntries = PropertyListFile::DictOfDicts;

    // The registry of the given custom name (the plain one when nullopt or empty). The plain
    // registry file is created empty when missing.
    explicit VellumVerInfoFile(const std::optional<std::string>& customName = std::nullopt);

    void SetFilePath(const std::string& path) { m_path = path; }
    const std::string& GetFilePath() const { return m_path; }

    std::optional<Entry> GetVerInfo(const std::string& libraryId) const;
    std::optional<AllEntries> GetAllVerInfo() const;
    // Drops stale entries and entries of the same root (CheckVerInfo), then merges the entry
    // into the library's entry; nullopt removes the library's entry. False when the file could
    // not be written.
    bool SetVerInfo(const std::string& libraryId, const std::optional<Entry>& entry) const;
    // Removes every entry whose root path is missing on disk or equals the entry's "RootPath".
    void CheckVerInfo(const std::optional<Entry>& entry) const;
    // Removes every entry (but the one keyed "0") whose root path is missing on disk.
    void CleanVerInfo() const;
    // "LibraryID" of the first entry whose "RootPath" equals the path exactly, else "".
    std::string GetLibraryIDFromRootPath(const std::string& rootPath) const;

    // The registry path for a custom name.
    static std::string PathForCustomName(const std::optional<std::string>& customName);
    // A text rendering of an entry, one "key = value;" line each inside braces.
    static std::string Describe(const Entry& entry);

private:
    std::string m_path;
};
