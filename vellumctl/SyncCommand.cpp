/*
 * Runs one synchronisation with progress and Ctrl-C handling and turns its outcome into an exit
 * status. After a merge it also counts the contents whose files are not here and prints a hint. A
 * kept exception is passed on to the caller.
 */
#include "vellumctl/SyncCommand.h"

#include <atomic>
#include <filesystem>
#include <optional>

#include "vellumctl/InterruptWatcher.h"
#include "library/ContentsReader.h"
#include "library/LibraryStartup.h"
#include "library/SyncOutcome.h"
#include "common/QNHttpCancelScope.h"
#include "sync/S3Sync.h"
#include "vellumctl/TerminalProgress.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDB_Contents.h"
#include "common/VellumServerUtil.h"
#include "common/VellumUtilPath.h"

int SyncCommand::run(bool download)
{
    LibraryStartup::Run();
    VellumServerUtil::ApplyCABundleSetting(VellumConfigFile());
    std::optional<SyncOutcome> outcome;
    {
        // Destruction runs in reverse order: the watcher goes before the sync and the flag its
        // callback uses, and the progress bar goes last, ending its line before a message below is
        // printed.
        TerminalProgress progress(m_err);
        S3Sync sync(&progress);
        // Ctrl-C reaches every exchange of the run, messages to the web library included.
        std::atomic<bool> interrupted{false};
        QNHttpCancelScope exchanges(interrupted);
        InterruptWatcher watcher([&sync, &interrupted] {
            interrupted = true;
            sync.SetCancel();
        });
        outcome = SyncOutcome::Run(sync, download, [&watcher] { return watcher.interrupted(); });
    }
    switch (outcome->kind()) {
    case SyncOutcome::Kind::Merged:
        break;
    case SyncOutcome::Kind::Cancelled:
        std::fprintf(m_err, "%s\n", outcome->message().c_str());
        // 130 is the shell's convention for an end by Ctrl-C: 128 plus signal 2.
        return 130;
    case SyncOutcome::Kind::Failed:
        // Without a kept exception the outcome's own message is printed, by falling through to the
        // next case.
        if (outcome->cause())
            std::rethrow_exception(outcome->cause());
        [[fallthrough]];
    case SyncOutcome::Kind::LibraryKeptChanging:
        std::fprintf(m_err, "%s\n", outcome->message().c_str());
        return 1;
    }
    int missing = 0;
    {
        VellumDB_Contents contents(*VellumUtil::GetFilePath(VellumUtil::LibraryDB));
        contents.OpenContents_DB();
        std::vector<VellumDB_contentstable> rows;
        contents.GetAllData(rows);
        for (const auto& row : rows) {
            // Only a name of the contents folder is looked up: the rows may come from elsewhere.
            const std::string path = ContentsReader::contentsFilePath(row.file_name);
            std::error_code error;
            // For an absent file file_size sets `error` and returns a huge value, not 0, so
            // `error` is tested after the call. An empty file counts as missing too.
            if (row.delete_flag != 1 && (path.empty() || std::filesystem::file_size(path, error) == 0 || error))
                ++missing;
        }
    }
    std::fprintf(m_out, "synchronised (%s)\n", download ? "download" : "upload");
    if (missing > 0)
        std::fprintf(m_out, "%d contents are not on this computer: vellumctl download --all\n", missing);
    return 0;
}
