/*
 * Serves one library's settings from a property list, filling gaps with built-in or deployment
 * defaults. A constructor settles the path and creates the file if it is missing; getters then go
 * through storedValue to readSettings, which keeps the parsed contents per path for the whole
 * process. SetConfigInfo bypasses that memory and rewrites the file, and the changed stamp makes
 * the next getter parse it again. The debug flag steers the default host and port, so it is read
 * from the same file.
 */
#include "common/VellumConfigFile.h"

#include <map>
#include <mutex>

#include "common/CustomFile.h"
#include "common/FileStamp.h"
#include "common/PropertyListFile.h"
#include "common/QNUtilFile.h"
#include "common/VellumUtilPath.h"
#include "common/VellumVerInfoFile.h"

namespace {

std::string otherLibrarySettingsPath(const std::string& libraryId)
{
    VellumVerInfoFile registry(CustomFile::GetCustomName());
    std::string root;
    if (auto entry = registry.GetVerInfo(libraryId)) {
        if (auto found = entry->find("RootPath"); found != entry->end())
            root = found->second;
    }
    return root + "/config/config.plist";
}

// The settings as last read, per file: every exchange with the server asks for a few of them, so
// the file is parsed again only when it changed (a write replaces it, which shows in its stamp).
QNStringDict readSettings(const std::string& path)
{
    struct Read {
        std::optional<FileStamp> stamp;
        QNStringDict values;
    };
    // Guards readByPath, which all VellumConfigFile objects in the process share. Results are
    // returned as copies, so callers hold no reference into the map once the lock is gone.
    static std::mutex mutex;
    static std::map<std::string, Read> readByPath;

    const auto stamp = FileStamp::Of(path);
    {
        const std::lock_guard lock(mutex);
        // The test of `stamp` itself matters: two empty optionals compare equal, so without it a
        // file that gave no stamp would keep being answered from memory.
        if (auto found = readByPath.find(path); stamp && found != readByPath.end() && found->second.stamp == stamp)
            return found->second.values;
    }
    // Read outside the lock; the stamp taken before the read is at worst older than the contents,
    // which only makes the next call read again.
    QNStringDict values = PropertyListFile::readStringDict(path);
    const std::lock_guard lock(mutex);
    readByPath[path] = Read{stamp, values};
    return values;
}

} // namespace

VellumConfigFile::VellumConfigFile(bool ownLibrary, const std::string& libraryId)
{
    if (ownLibrary) {
        m_path = *VellumUtil::GetFilePath(VellumUtil::SettingsFile, false);
    } else {
        m_path = otherLibrarySettingsPath(libraryId);
    }
    if (!QNUtil::fileExists(m_path))
        QNUtil::createFileWithDirectory(m_path, QNUtil::createFileAttr(kFilePermissions),
                                        QNUtil::createFileAttr(kFolderPermissions));
}

VellumConfigFile::VellumConfigFile(AtPath, std::string path) : m_path(std::move(path))
{
    if (!QNUtil::fileExists(m_path))
        QNUtil::createFileWithDirectory(m_path, QNUtil::createFileAttr(kFilePermissions),
                                        QNUtil::createFileAttr(kFolderPermissions));
}

VellumConfigFile VellumConfigFile::atPath(const std::string& path)
{
    return VellumConfigFile(AtPath{}, path);
}

std::optional<std::string> VellumConfigFile::storedValue(const std::string& key) const
{
    const auto dict = readSettings(m_path);
    auto found = dict.find(key);
    // An empty stored text counts as missing, so callers fall back to their default.
    if (found == dict.end() || found->second.empty())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> VellumConfigFile::GetConfigInfo(const std::string& key) const
{
    if (auto value = storedValue(key))
        return value;
    // Reached only when nothing is stored, so an explicit license_host or license_port wins even
    // in debug mode. With debug_mode "1" and neither stored, the pair is the staging host and
    // "80"; otherwise it is the production host and "443".
    if (key == "license_host")
        return IsDebugMode() ? GetStagingHost() : GetProductionHost();
    if (key == "license_port")
        return std::string(IsDebugMode() ? "80" : "443");
    if (key == "update_interval")
        return std::string("86400");
    if (key == "msgflag_emptybin")
        return std::string("1");
    return std::nullopt;
}

void VellumConfigFile::SetConfigInfo(const std::string& key, const std::string& value) const
{
    if (value.empty())
        return;
    // The whole dictionary is read and written back so that the other keys survive the change of
    // one. It comes from the file itself, not from the remembered copy.
    auto dict = PropertyListFile::readStringDict(m_path);
    dict[key] = value;
    PropertyListFile::writeStringDict(m_path, dict);
}

bool VellumConfigFile::IsDebugMode() const
{
    // Only the exact text "1" turns debug mode on; a missing key or "true" leaves it off.
    return storedValue("debug_mode") == std::optional<std::string>("1");
}

std::string VellumConfigFile::GetProductionHost() const
{
    return storedValue("production_host").value_or(CustomFile::GetProductionHost());
}

std::string VellumConfigFile::GetStagingHost() const
{
    return storedValue("staging_host").value_or(CustomFile::GetStagingHost());
}
