#include "library/SalesIconStore.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/QNHttpTransfer.h"
#include "common/QNTypes.h"
#include "common/QNUtilFile.h"
#include "database/VellumDB_Sales.h"
#include "common/VellumUtilPath.h"

namespace {

// Writes the bytes to a fresh file beside the target and renames it into place: a reader never
// sees half an icon, and a link planted under the icon's name is replaced, not followed.
bool writeWhole(const std::string& path, const QNBytes& bytes)
{
    std::string pattern = QNUtil::deletingLastPathComponent(path) + "/.icon-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    const bool modeSet = ::fchmod(fd, kFilePermissions) == 0;
    const bool closed = ::close(fd) == 0;
    if (written != bytes.size() || !modeSet || !closed || std::rename(pattern.c_str(), path.c_str()) != 0) {
        ::unlink(pattern.c_str());
        return false;
    }
    return true;
}

} // namespace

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
        jobs.push_back({*row.icon_name, *path, *row.icon_url});
    }
    return jobs;
}

bool SalesIconStore::FetchIcon(const Job& job, const std::atomic<bool>* cancel)
{
    QNBytes body;
    bool tooLarge = false;
    QNHttpTransfer::Callbacks callbacks;
    callbacks.onResponse = [&](const QNHttpResponse&) { body.clear(); };
    callbacks.onData = [&](const std::uint8_t* data, std::size_t size) {
        if (body.size() + size > kMaxIconBytes) {
            tooLarge = true;
            return false;
        }
        body.insert(body.end(), data, data + size);
        return true;
    };
    const QNHttpTransfer::Result result = QNHttpTransfer::perform(QNURLRequest::Download(job.url), callbacks, cancel);
    if (tooLarge || result.cancelled || result.errorCode != 0 || result.response.statusCode != 200 || body.empty())
        return false;
    return writeWhole(job.iconPath, body);
}

int SalesIconStore::DownloadIcons(const std::vector<Job>& jobs, const std::atomic<bool>* cancel,
                                  const std::function<void(const std::string& iconName)>& onIcon)
{
    int stored = 0;
    for (const Job& job : jobs) {
        if (cancel && cancel->load())
            break;
        if (QNUtil::fileExists(job.iconPath) || !FetchIcon(job, cancel))
            continue;
        ++stored;
        if (onIcon)
            onIcon(job.iconName);
    }
    return stored;
}
