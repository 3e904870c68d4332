/*
 * Finds sales rows whose icon is not on disk and downloads those icons. MissingIcons turns rows
 * into jobs, each carrying a path already checked by IconPath, and DownloadIcons hands them one by
 * one to FetchIcon, which collects the answer in memory and writes the file only once it is
 * complete. The icon files are the only record of progress: a job that failed or was cancelled
 * stores nothing, so a later MissingIcons call can list it again.
 */
#include "library/SalesIconStore.h"

#include "common/AtomicFile.h"
#include "common/QNHttpTransfer.h"
#include "common/QNTypes.h"
#include "common/QNUtilFile.h"
#include "database/VellumDB_Sales.h"
#include "common/VellumUtilPath.h"

std::string SalesIconStore::IconFolder()
{
    return *VellumUtil::GetDirPath(VellumUtil::IconDir, true, QNFileAttributes{kFolderPermissions});
}

std::optional<std::string> SalesIconStore::IconPath(const std::optional<std::string>& iconName)
{
    if (!iconName || !VellumUtil::IsPlainFileName(*iconName))
        return std::nullopt;
    return QNUtil::appendPathComponent(IconFolder(), *iconName);
}

std::vector<SalesIconStore::Job> SalesIconStore::MissingIcons(const std::string& libraryDBPath)
{
    IconFolder();
    VellumDB_Sales table(libraryDBPath);
    table.OpenContents_DB();
    std::vector<VellumDB_salestable> rows;
    table.GetAllData(rows);
    std::vector<Job> jobs;
    for (const auto& row : rows) {
        const std::optional<std::string> path = IconPath(row.icon_name);
        if (!path || row.icon_url.value_or("").empty() || QNUtil::fileExists(*path))
            continue;
        // The name can be dereferenced here, since IconPath gives no path without one.
        jobs.push_back({*row.icon_name, *path, *row.icon_url});
    }
    return jobs;
}

bool SalesIconStore::FetchIcon(const Job& job, const std::atomic<bool>* cancel)
{
    QNBytes body;
    bool tooLarge = false;
    QNHttpTransfer::Callbacks callbacks;
    // Bytes of an earlier response must not end up in front of the final one.
    callbacks.onResponse = [&](const QNHttpResponse&) { body.clear(); };
    callbacks.onData = [&](const std::uint8_t* data, std::size_t size) {
        // Exactly 1048576 bytes still pass; with 1048000 held, a block of 1000 would make 1049000
        // and is refused before it is copied.
        if (body.size() + size > kMaxIconBytes) {
            tooLarge = true;
            return false;
        }
        body.insert(body.end(), data, data + size);
        return true;
    };
    const QNHttpTransfer::Result result = QNHttpTransfer::perform(QNURLRequest::Download(job.url), callbacks, cancel);
    // After a refused block the body still holds the part received before it, so the flag is
    // needed to reject it.
    if (tooLarge || result.cancelled || result.errorCode != 0 || result.response.statusCode != 200 || body.empty())
        return false;
    // A reader never sees half an icon, and a link planted under the icon's name is replaced,
    // not followed.
    return AtomicFile::Replace(job.iconPath, std::string_view(reinterpret_cast<const char*>(body.data()), body.size()),
                               kFilePermissions);
}

int SalesIconStore::DownloadIcons(const std::vector<Job>& jobs, const std::atomic<bool>* cancel,
                                  const std::function<void(const std::string& iconName)>& onIcon)
{
    int stored = 0;
    for (const Job& job : jobs) {
        if (cancel && cancel->load())
            break;
        // A second job for the same icon name still gets its try when the first one failed.
        if (QNUtil::fileExists(job.iconPath) || !FetchIcon(job, cancel))
            continue;
        ++stored;
        if (onIcon)
            onIcon(job.iconName);
    }
    return stored;
}
