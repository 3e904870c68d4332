#pragma once
#include <QPointer>
#include <atomic>
#include <functional>
#include <string>

#include "common/QNException.h"
#include "common/QNProgress.h"

class AppDelegate;
class CancelRequest;
class ContentsDownloadStrip;
class SyncWindow;

// The worker of the long runs: each entry point runs on a detached thread of its own, with the
// progress dialog, shows every error of its run and hands the window updates back to the main
// thread, waiting each time. Has no state: a run keeps nothing in it.
class MainThread final {
public:
    // Starts threadMain on a new detached thread and returns at once.
    void DetachThreadMain(const std::string& fileName, AppDelegate* appDelegate);
    // The file-open run: register the file, then UpdateWindow with its label and
    // AutoSaveToWebLibrary on the main thread. Every error is shown, after which UpdateWindow
    // runs with no label and the auto-save question is skipped. At the end, also after an
    // error, RegistrationEnded on the main thread. A delegate gone in between is left alone.
    void threadMain(const std::string& fileName, QPointer<AppDelegate> appDelegate);

    // The synchronisation engine's run in one direction (download when true), reporting to the
    // progress control and stopping soon after the cancel request; raises what the engine raises
    // ("QNCancel" once cancelled).
    using SyncRun = std::function<void(QNProgress::IControl* progress, bool isDownload, CancelRequest& cancel)>;
    // Starts threadS3Sync on a new detached thread and returns at once. The window may close
    // while the run goes on: one that is a QObject (as the library window is) is left alone once
    // destroyed; any other must outlive the run.
    void DetachThreadS3Sync(SyncWindow* window, bool isDownload, SyncRun run);
    // The window of a run, or nullptr once it has closed; asked on the main thread only.
    using WindowLookup = std::function<SyncWindow*()>;
    // The synchronisation run: the engine on the window's progress dialog, whose Cancel button
    // stops it (a cancelled run shows nothing more); when it ended without an error the window redraws its views and its label tree and, after a download, offers the
    // contents to download. Storage-service errors are worded for the user before they are shown.
    void threadS3Sync(const WindowLookup& window, bool isDownload, const SyncRun& run);

    // Starts threadDownloadSelectedContent for a content view's download (a list cell or a grid
    // entity, whose sync object PrepareSync made) on a new detached thread and returns at once.
    void DetachThreadDownloadSelectedContent(ContentsDownloadStrip* target);
    // The download of one content from cloud storage with the target's sync object: its progress
    // bar and cancel button are shown meanwhile; afterwards, also after an error, they are
    // hidden and the target reloads (the window redraws). A download that ended without its file
    // and without being cancelled is reported as an error. The target may go meanwhile.
    void threadDownloadSelectedContent(QPointer<ContentsDownloadStrip> target);

    // Runs started and not yet ended, in this process.
    static int RunningCount() { return s_running.load(); }

private:
    // Runs `run` on a detached thread, counted in RunningCount while it runs.
    static void detach(std::function<void()> run);

    static std::atomic<int> s_running;
};
