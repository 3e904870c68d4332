/*
 * Keeps a property list of libraries, keyed by library ID. The object holds only the file's path:
 * each lookup reads the file anew, and each change loads all entries, edits them in memory and
 * writes the whole set back. Storing an entry first passes through CheckVerInfo, so one SetVerInfo
 * call can write the file twice.
 */
#include "common/VellumVerInfoFile.h"

#include <cctype>
#include <sys/stat.h>

#include "common/CustomFile.h"
#include "common/QNUtilFile.h"
#include "common/VellumUtilPath.h"

namespace {
// The registry names every library ID, the key of the library's data-file cipher: the user only.
constexpr mode_t kRegistryPermissions = 0600;

bool writeRegistry(const std::string& path, const VellumVerInfoFile::AllEntries& all)
{
    return PropertyListFile::writeDictOfDicts(path, all, kRegistryPermissions);
}

std::string rootPathOf(const VellumVerInfoFile::Entry& entry)
{
    auto found = entry.find("RootPath");
    return found == entry.end() ? std::string() : found->second;
}
} // namespace

std::string VellumVerInfoFile::PathForCustomName(const std::optional<std::string>& customName)
{
    const std::string folder = *QNUtil::getDirPath(QNUtil::Path::UserPreferences, false, {});
    return QNUtil::appendPathComponent(folder, CustomFile::GetProductIdentifier() + customName.value_or(std::string()) +
                                                   ".settings.plist");
}

VellumVerInfoFile::VellumVerInfoFile(const std::optional<std::string>& customName)
{
    const std::string plain = PathForCustomName(std::nullopt);
    if (!QNUtil::fileExists(plain)) {
        // Creating the file first sets the permissions of the file and its folders; the write then
        // fills it with an empty dictionary. If creation fails, construction still goes on.
        if (QNUtil::createFileWithDirectory(plain, QNUtil::createFileAttr(kRegistryPermissions),
                                            QNUtil::createFileAttr(kFolderPermissions)))
            writeRegistry(plain, {});
    } else {
        // A registry written by an older version was readable by everyone.
        ::chmod(plain.c_str(), kRegistryPermissions);
    }
    // A custom name's file is not created here, only the plain one; it first appears with a write.
    m_path = PathForCustomName(customName);
}

std::optional<VellumVerInfoFile::Entry> VellumVerInfoFile::GetVerInfo(const std::string& libraryId) const
{
    auto all = PropertyListFile::readDictOfDicts(m_path);
    auto found = all.find(libraryId);
    if (found == all.end())
        return std::nullopt;
    return found->second;
}

std::optional<VellumVerInfoFile::AllEntries> VellumVerInfoFile::GetAllVerInfo() const
{
    // readDictOfDicts gives an empty result for a missing file as well as for an empty registry,
    // so this check tells them apart.
    if (!PropertyListFile::readDictionary(m_path))
        return std::nullopt;
    return PropertyListFile::readDictOfDicts(m_path);
}

void VellumVerInfoFile::CheckVerInfo(const std::optional<Entry>& entry) const
{
    if (!entry)
        return;
    const std::string root = rootPathOf(*entry);
    // An empty root would equal that of every entry lacking "RootPath" and remove them all.
    if (root.empty() || !PropertyListFile::readDictionary(m_path))
        return;
    auto all = PropertyListFile::readDictOfDicts(m_path);
    // One root belongs to one library: storing B at "/opt/v" drops an A recorded there. The
    // library's own earlier entry is dropped too if its root is the same.
    std::erase_if(all, [&](const auto& item) {
        const std::string existing = rootPathOf(item.second);
        return existing == root || !QNUtil::fileExists(existing);
    });
    writeRegistry(m_path, all);
}

bool VellumVerInfoFile::SetVerInfo(const std::string& libraryId, const std::optional<Entry>& entry) const
{
    CheckVerInfo(entry);
    // Must be read after CheckVerInfo, which rewrites the file; an earlier copy would bring the
    // dropped entries back.
    auto all = PropertyListFile::readDictOfDicts(m_path);
    if (entry) {
        // Old fields survive only if CheckVerInfo left the entry in place, for example when the
        // new entry has no "RootPath". With an unchanged root the merge starts from an empty
        // entry, so callers must pass each field they want kept.
        Entry& existing = all[libraryId];
        for (const auto& [key, value] : *entry)
            existing[key] = value;
    } else {
        all.erase(libraryId);
    }
    return writeRegistry(m_path, all);
}

void VellumVerInfoFile::CleanVerInfo() const
{
    auto all = PropertyListFile::readDictOfDicts(m_path);
    // The "0" exemption holds only here; CheckVerInfo can remove that entry.
    std::erase_if(all,
                  [](const auto& item) { return item.first != "0" && !QNUtil::fileExists(rootPathOf(item.second)); });
    writeRegistry(m_path, all);
}

std::string VellumVerInfoFile::GetLibraryIDFromRootPath(const std::string& rootPath) const
{
    for (const auto& [key, entry] : PropertyListFile::readDictOfDicts(m_path)) {
        if (rootPathOf(entry) == rootPath) {
            // The answer is the stored field, not the registry key. A match without the field ends
            // the search with "".
            auto id = entry.find("LibraryID");
            return id == entry.end() ? std::string() : id->second;
        }
    }
    return {};
}

std::string VellumVerInfoFile::Describe(const Entry& entry)
{
    auto quoted = [](const std::string& text) {
        // Empty text starts as not plain, so it shows as "" in quotes. "1.2-x" stays bare, while
        // a"b becomes "a\"b".
        bool plain = !text.empty();
        // The cast matters because std::isalnum is undefined for negative char values, as UTF-8
        // bytes can be.
        for (char c : text)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'))
                plain = false;
        if (plain)
            return text;
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        return out + "\"";
    };
    std::string out = "{\n";
    for (const auto& [key, value] : entry)
        out += "    " + quoted(key) + " = " + quoted(value) + ";\n";
    return out + "}";
}
