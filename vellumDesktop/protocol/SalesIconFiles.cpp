/*
 * Derives icon file names from store entries and clears the icon folder of files that the sales
 * table no longer names. The cleanup reads the whole table before it deletes anything, so an
 * exception during that read leaves the folder untouched.
 */
#include "protocol/SalesIconFiles.h"

#include <filesystem>
#include <set>
#include <vector>

#include "common/QNMd5.h"
#include "common/QNUtilCodec.h"
#include "common/VLLog.h"
#include "database/VellumDB_Sales.h"
#include "common/VellumUtilPath.h"

namespace fs = std::filesystem;

std::string SalesIconFiles::IconName(std::int32_t salesId, const std::string& iconUrl)
{
    // The line feed marks where the number ends: without it, ID 1 with "23" and ID 12 with "3"
    // would hash the same text.
    return QNUtil::base16enc(QNMd5::hash(std::to_string(salesId) + "\n" + iconUrl), false);
}

int SalesIconFiles::RemoveUnnamedIcons(const std::string& libraryDBPath) noexcept
{
    int removed = 0;
    try {
        const auto folder = VellumUtil::GetDirPath(VellumUtil::IconDir, false);
        std::error_code error;
        if (!folder || !fs::is_directory(*folder, error))
            return 0;
        std::vector<VellumDB_salestable> rows;
        {
            VellumDB_Sales table(libraryDBPath);
            table.OpenContents_DB();
            table.GetAllData(rows);
        }
        std::set<std::string> named;
        for (const auto& row : rows)
            if (row.icon_name)
                named.insert(*row.icon_name);
        for (fs::directory_iterator entry(*folder, error), end; !error && entry != end; entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            std::error_code entryError;
            if (name.empty() || name.front() == '.' || named.count(name) ||
                entry->symlink_status(entryError).type() != fs::file_type::regular)
                continue;
            if (fs::remove(entry->path(), entryError))
                ++removed;
        }
    } catch (const std::exception& failure) {
        VLLog::Write(VLLOG_LOCATION(), std::string("sales icons not tidied: ") + failure.what());
    }
    // After an exception this still counts the files removed before it.
    return removed;
}
