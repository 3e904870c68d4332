#pragma once
#include "common/QNProgress.h"
#include "update/SelfUpdate.h"
#include "update/UpdateInstaller.h"
#include <QObject>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "common/FrameworkException.h"
#include "update/UpdateOffer.h"

class AccountDialogController;
class BackgroundSync;
class CancelRequest;
class MainThread;
class MyWindowController;
class ProgressDialogController;
class Reachability;

// The application's delegate: builds the library at start-up, opens the library window when
// launching has finished, watches the network, accepts the data files handed to the application
// and remembers the selected label at quit. Main thread only; worker threads reach it through
// MainThreadDispatcher.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    // Start-up: the progress dialog, the library's folders and databases, the ownership check,
    // the version record, the plug-ins and the update check. Raises what they raise; nothing is
    // shown yet.
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // Creates the folder tree and brings the databases to the current schema.
    static void InitFolderAndDataBase();
    // Raises "VellumDesktopException" when the library database belongs to another user.
    void CheckContentsDB();
    // Installs the reader and browser plug-ins from the application's resources.
    void RegisterPlugin();
    // Asks the web library for a newer version of the application (once per interval) on a
    // worker, so that a slow or stalled server never holds up the window; an offer comes back
    // to the main thread's event loop (OfferUpdate).
    void UpdateCheck();
    // Offers the update unless it is forced; then downloads and verifies it on a worker, with
    // the progress dialog, and asks ConfirmAndInstallUpdate back on the main thread.
    void OfferUpdate(const UpdateOffer& offer);
    // Whether an update check, offer or download of this delegate has not ended yet.
    bool UpdateInProgress() const { return m_updateRunning.load(); }
    // Asks with the "VLUpdateFinish" panel whether to install a verified update. Dismissed: the
    // prepared files are removed, nothing is installed, false. Confirmed: installs it, starts the
    // restart helper and asks the event loop to quit (the window is not opened); true. A failed
    // installation is shown, leaves the installed version running and gives false.
    bool ConfirmAndInstallUpdate(const std::string& title, const UpdateInstaller::Prepared& prepared);
    // Whether a confirmed update is waiting for the event loop to quit.
    bool quittingForUpdate() const { return m_quittingForUpdate; }

    void applicationWillFinishLaunching() { }
    // Starts the network status monitors, opens the library window and, when no account is
    // recorded, offers the account dialog.
    void applicationDidFinishLaunching();
    // A file the user opened (file manager, command line, Add Purchase, a drop): a store's data
    // file for this library is registered on a worker thread, wherever it lies, after the files
    // opened before it; true. Anything else is refused with one alert that says why; false.
    bool applicationOpenFile(const QString& path);
    // The registration run of the last file has ended: the next file waiting starts. Main thread.
    void RegistrationEnded();
    // Data files accepted and not yet started.
    int waitingFiles() const { return static_cast<int>(m_pendingFiles.size()); }
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
    // Stores the selected label in "last_label".
    void applicationWillTerminate();

    // Selects the label (when given) and redraws the window; closes the progress dialog.
    void UpdateWindow(const std::optional<QString>& labelPath);
    // After a content file was added: asks the auto-save question (when still asked) and starts
    // the upload synchronisation when auto-save is on.
    void AutoSaveToWebLibrary();

    // Network status: a monitor's change; sends the offline queue when the server host has
    // become reachable.
    void reachabilityChanged(Reachability* monitor);
    void updateStatus(Reachability* monitor);

    // Opens the account dialog (not waiting).
    void ShowAccountDialog();

    // What "last_label" keeps for a label ID: the label's name; the trash box's localized name;
    // else the ID itself (the All-contents and Unlabeled names).
    static QString LabelNameToKeep(const QString& labelID);

    std::shared_ptr<ProgressDialogController> GetProgressDlgCtrl() const { return m_progressDlgCtrl; }
    MyWindowController* windowController() const { return m_myWindowController.get(); }
    Reachability* hostReach() const { return m_hostReach.get(); }
    Reachability* internetReach() const { return m_internetReach.get(); }
    const QString& filename() const { return m_filename; }
    AccountDialogController* accountDialog() const { return m_accountDialog.get(); }
    // The synchronisations nobody asks for; exists once the window does.
    BackgroundSync* backgroundSync() const { return m_backgroundSync.get(); }

    // The upload synchronisation that auto-save starts; by default the window's synchronise
    // command.
    void SetAutoSaveSyncStarter(std::function<void()> starter) { m_autoSaveSyncStarter = std::move(starter); }
    // The synchronisation engine's run in one direction; raises when it did not complete, and
    // "QNCancel" when it stopped on the cancel request.
    static void RunSync(QNProgress::IControl* progress, bool isDownload, CancelRequest& cancel);
    // What runs on a worker thread when the server host becomes reachable; by default sending
    // the offline queues to the web library.
    void SetOfflineLogSender(std::function<void()> sender) { m_offlineLogSender = std::move(sender); }
    // What installs a confirmed update and starts the restart helper; by default
    // SelfUpdate::InstallAndRestart for this process. Raises when the installation fails.
    void SetUpdateInstaller(std::function<void(const UpdateInstaller::Prepared&)> installer)
    {
        m_updateInstaller = std::move(installer);
    }
    // Probe interval of the network status monitors, in milliseconds.
    void SetReachabilityInterval(int intervalMs) { m_reachabilityInterval = intervalMs; }

private:
    struct UpdateDownload {
        UpdateInstaller::Preparation preparation;
        std::exception_ptr failure;
    };
    // Runs one step of the update on the update worker (after the previous step's end).
    void startUpdateWorker(std::function<void()> work);
    // Tells a failed or refused download, or asks ConfirmAndInstallUpdate. Main thread.
    void FinishUpdate(const UpdateOffer& offer, const UpdateDownload& download);
    void startSendOfflineLog();
    void addAccountMenuItem();
    // "Add Purchase..." at the top of the Library menu, and drops of files on the window.
    void addPurchaseEntries();
    void chooseDataFiles();
    void startNextRegistration();

    std::unique_ptr<MyWindowController> m_myWindowController;
    std::shared_ptr<ProgressDialogController> m_progressDlgCtrl;
    std::unique_ptr<Reachability> m_hostReach;
    std::unique_ptr<Reachability> m_internetReach;
    QString m_filename;
    std::shared_ptr<MainThread> m_mainthread;
    // Files opened while a registration runs wait their turn: one progress dialog, one run.
    std::deque<QString> m_pendingFiles;
    bool m_registering = false;
    std::shared_ptr<MainThread> m_syncThread;
    std::unique_ptr<AccountDialogController> m_accountDialog;
    std::unique_ptr<BackgroundSync> m_backgroundSync;
    std::function<void()> m_autoSaveSyncStarter;
    std::function<void()> m_offlineLogSender;
    int m_reachabilityInterval = 30000;
    std::function<void(const UpdateInstaller::Prepared&)> m_updateInstaller = [](const UpdateInstaller::Prepared& p) {
        SelfUpdate::InstallAndRestart(p, {});
    };
    bool m_quittingForUpdate = false;
    // One offline-queue send at a time: two would send the same queued changes twice.
    std::shared_ptr<std::atomic<bool>> m_sendingOfflineLog = std::make_shared<std::atomic<bool>>(false);
    // The update's worker thread; the flag ends its exchanges when the delegate goes.
    std::thread m_updateWorker;
    std::shared_ptr<std::atomic<bool>> m_updateCancel = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> m_updateRunning = false;
    // The worker of the last download started from a content view.
    std::shared_ptr<MainThread> m_downloadThread;
};
