#include "vellumctl/DownloadCommand.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/stat.h>

#include "acquisition/ContentDownload.h"
#include "vellumctl/InterruptWatcher.h"
#include "library/ContentsReader.h"
#include "library/LibraryStartup.h"
#include "cloudstorage/OperationQueue.h"
#include "common/QNException.h"
#include "common/VLLog.h"
#include "sync/S3Sync.h"
#include "vellumctl/TerminalProgress.h"
#include "vellumctl/TerminalText.h"
#include "protocol/VLDTO.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"
#include "common/VellumServerUtil.h"
#include "common/VellumUtilFile.h"
#include "common/VellumUtilPath.h"

namespace {

// "12.3 MB": a byte count for the progress line (counts beyond 2 GB included).
std::string sizeText(double bytes)
{
    const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

// Progress of all downloads together on one terminal line: the bar follows the bytes, the text
// says how many contents have arrived and how many bytes of those known so far. Callbacks come
// from the queue's threads.
class SharedProgress final {
public:
    SharedProgress(std::FILE* err, std::size_t count)
        : m_progress(err), m_count(count), m_expected(count, 0), m_received(count, 0), m_ended(count, false)
    { }

    void update(std::size_t item, double expected, double received)
    {
        std::lock_guard lock(m_mutex);
        m_expected[item] = expected > 0 ? expected : 0;
        m_received[item] = received;
        double all = 0, got = 0;
        for (std::size_t i = 0; i < m_count; ++i) {
            all += m_expected[i];
            got += std::min(m_received[i], m_expected[i]);
        }
        m_progress.SetPos(all > 0 ? static_cast<std::int32_t>(got * 100 / all) : 0, false);
        const std::string text = std::to_string(m_finished) + " of " + std::to_string(m_count) + " contents, " +
                                 sizeText(got) + " of " + sizeText(all);
        m_progress.SetMsg(text, false);
    }
    // A download has ended (with or without its file); told once or more.
    void finished(std::size_t item)
    {
        std::lock_guard lock(m_mutex);
        if (!m_ended[item]) {
            m_ended[item] = true;
            ++m_finished;
        }
    }

private:
    std::mutex m_mutex;
    TerminalProgress m_progress;
    std::size_t m_count;
    std::size_t m_finished = 0;
    std::vector<double> m_expected;
    std::vector<double> m_received;
    std::vector<bool> m_ended;
};

// One content being downloaded: its sync object (scratch path, cancel) and its outcome.
class Item final : public VLOperationDelegate {
public:
    Item(std::size_t index, std::int32_t id, std::string title, std::shared_ptr<OperationQueue> queue,
         SharedProgress& progress)
        : index(index), id(id), title(std::move(title)), sync(nullptr, id, std::move(queue)), progress(progress)
    { }

    void operationStartDownLoading(VLOperation&, double length) override
    {
        expected = length;
        progress.update(index, expected, 0);
    }
    void operationDidReceiveData(VLOperation&, double received) override { progress.update(index, expected, received); }
    void operationDidFinish(VLOperation&, const std::shared_ptr<VLDTO>&) override
    {
        try {
            // A storage download is moved into place only when its size is the stored object's.
            ContentDownload::DoAfterDownload(sync, id);
        } catch (const QNException& error) {
            failure = error.reason();
        }
        progress.finished(index);
        progress.update(index, expected, expected);
    }
    void operationDidErrorCatch(VLOperation&, const std::shared_ptr<VLDTO>& answer) override
    {
        failure = answer->getStatusDescription().value_or("") + " (" + answer->getStatus().value_or("") + ")";
        progress.finished(index);
    }

    std::size_t index;
    std::int32_t id;
    std::string title;
    S3Sync sync;
    SharedProgress& progress;
    double expected = 0;
    std::string failure;
};

// Whether the content's own file is here: a non-empty regular file of the contents folder, not
// a symbolic link (a download replaces a link with the file).
bool hasFile(const VellumDB_contentstable& row)
{
    const std::string path = ContentsReader::contentsFilePath(row.file_name);
    struct stat info { };
    return !path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

// Whether the row names a file of the contents folder; one that names anything else (a database
// from elsewhere may) is written to the log and left out.
bool namesContentsFile(const VellumDB_contentstable& row)
{
    if (!ContentsReader::contentsFilePath(row.file_name).empty())
        return true;
    VLLog::Write(VLLOG_LOCATION(),
                 "content " + std::to_string(row.id) + " names no file of the contents folder; it is left out");
    return false;
}

} // namespace

int DownloadCommand::run(const std::string& target)
{
    LibraryStartup::Run();
    VellumServerUtil::ApplyCABundleSetting(VellumConfigFile());
    const std::string library = *VellumUtil::GetFilePath(VellumUtil::LibraryDB);

    std::vector<VellumDB_contentstable> rows;
    {
        VellumDB_Contents contents(library);
        contents.OpenContents_DB();
        if (target == "--all") {
            contents.GetAllData(rows);
        } else {
            char* end = nullptr;
            const long id = std::strtol(target.c_str(), &end, 10);
            auto row = *end == '\0' ? contents.SelectDataFromID(static_cast<std::int32_t>(id)) : std::nullopt;
            if (!row)
                throw QNException(QNExceptionName::kInvalidParam, 0, "no content with id " + target + ".");
            rows.push_back(*row);
        }
    }
    std::vector<VellumDB_contentstable> wanted;
    for (const auto& row : rows) {
        const bool supported = VellumUtil::isSupportedContentsType(std::atoi(row.file_type.value_or("0").c_str()));
        if (row.delete_flag != 1 && supported && namesContentsFile(row) && !hasFile(row))
            wanted.push_back(row);
        else if (target != "--all")
            std::fprintf(m_out, "%d: %s\n", row.id, hasFile(row) ? "already here" : "not downloadable");
    }
    if (wanted.empty())
        return 0;

    VellumDB_ContentsInfo infos(library);
    infos.OpenContents_DB();
    auto queue = std::make_shared<OperationQueue>(3);
    SharedProgress progress(m_err, wanted.size());
    std::vector<std::unique_ptr<Item>> items;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        auto info = infos.SelectDataByColumn("id", std::to_string(wanted[i].id));
        items.push_back(
            std::make_unique<Item>(i, wanted[i].id, info ? info->title.value_or("") : std::string(), queue, progress));
    }
    bool cancelled = false;
    {
        InterruptWatcher watcher([&items, &queue] {
            for (auto& item : items)
                item->sync.SetCancel();
            queue->cancelAllOperations();
        });
        for (auto& item : items)
            ContentDownload::DownloadSelectedContent_V2(item->sync, item->id, item.get());
        queue->waitUntilAllOperationsAreFinished();
        cancelled = watcher.interrupted();
    }
    int failed = 0;
    for (auto& item : items) {
        item->sync.DeleteTempFile();
        const auto row = VellumDB_contentstable{wanted[item->index]};
        if (hasFile(row)) {
            std::fprintf(m_out, "%d: downloaded\n", item->id);
        } else if (!cancelled) {
            ++failed;
            std::fprintf(m_err, "%d: download failed%s%s\n", item->id, item->failure.empty() ? "" : ": ",
                         TerminalText::Printable(item->failure).c_str());
        }
    }
    if (cancelled) {
        std::fputs("Download cancelled.\n", m_err);
        return 130;
    }
    return failed == 0 ? 0 : 1;
}
