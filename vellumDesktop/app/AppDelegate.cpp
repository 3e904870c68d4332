#include "app/AppDelegate.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeySequence>
#include <QStandardPaths>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QWidget>
#include <thread>

#include "app/AccountDialogController.h"
#include "library/AccountStore.h"
#include "platform/AutoSaveAlertDlgController.h"
#include "library/AutoSaveSettings.h"
#include "app/BackgroundSync.h"
#include "app/CancelRequest.h"
#include "app/DataFileDrop.h"
#include "acquisition/DataFileCheck.h"
#include "download/ContentViewDownloads.h"
#include "common/FrameworkException.h"
#include "library/ErrorReport.h"
#include "window/LabelNames.h"
#include "library/LibraryStartup.h"
#include "app/MainThread.h"
#include "window/MyImageBrowserViewController.h"
#include "window/MyTableViewController.h"
#include "update/PluginInstaller.h"
#include "platform/ProgressControl.h"
#include "update/SelfUpdate.h"
#include "update/UpdateChecker.h"
#include "common/VellumUtilLayout.h"
#include "platform/VellumAlertPanel.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "common/QNHttpCancelScope.h"
#include "app/QueuedProgressControl.h"
#include "sync/S3Sync.h"
#include "library/SyncOutcome.h"
#include "window/MyWindowController.h"
#include "platform/ProgressDialogController.h"
#include "common/QNUtilFile.h"
#include "platform/Reachability.h"
#include "common/VLLog.h"
#include "protocol/VLServerConnectionWrapper.h"
#include "common/VellumConfigFile.h"
#include "common/VellumServerUtil.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Label.h"

AppDelegate::AppDelegate(QObject* parent) : QObject(parent), m_progressDlgCtrl(ProgressDialogController::create())
{
    InitFolderAndDataBase();
    // The extra certificate authorities a library may name (a private or test server).
    VellumServerUtil::ApplyCABundleSetting(VellumConfigFile());
    CheckContentsDB();
    LibraryStartup::SetVersionInfo();
    RegisterPlugin();
    UpdateCheck();
    m_filename.clear();
    m_mainthread.reset();
    m_autoSaveSyncStarter = [this] {
        if (m_myWindowController)
            m_myWindowController->PerformSync(false);
    };
    m_offlineLogSender = [] { VLServerConnectionWrapper::SendOfflineLog(); };
}

AppDelegate::~AppDelegate()
{
    // A background run reports to the window: it ends first.
    m_backgroundSync.reset();
    // An update step still waiting for its server ends within a second; its result is dropped.
    *m_updateCancel = true;
    if (m_updateWorker.joinable())
        m_updateWorker.join();
}

void AppDelegate::RunSync(QNProgress::IControl* progress, bool isDownload, CancelRequest& cancel)
{
    S3Sync sync(progress);
    // Every exchange of the run, messages included, ends within a second of a cancel.
    QNHttpCancelScope exchanges(cancel.flag());
    cancel.setHandler([&sync] { sync.SetCancel(); });
    struct HandlerRelease {
        CancelRequest& cancel;
        ~HandlerRelease() { cancel.setHandler(nullptr); }
    } release{cancel};
    SyncOutcome::Run(sync, isDownload, [&cancel] { return cancel.requested(); }).raise();
}

void AppDelegate::InitFolderAndDataBase()
{
    LibraryStartup::InitFolderAndDataBase();
    if (VellumConfigFile().IsDebugMode())
        QApplication::beep();
}

void AppDelegate::CheckContentsDB()
{
    LibraryStartup::CheckContentsDB();
}

void AppDelegate::RegisterPlugin()
{
    PluginInstaller::RegisterPlugin();
}

void AppDelegate::UpdateCheck()
{
    // A system install is updated by the package manager: nothing may be written under its prefix.
    if (VellumUtil::GetInstallLayout() == VellumUtil::InstallLayout::System)
        return;
    // The check waits for the server: a worker asks, and hands an offer back to this thread.
    startUpdateWorker([this] {
        auto offer = UpdateChecker::UpdateCheck();
        if (!offer || m_updateCancel->load()) {
            m_updateRunning = false;
            return;
        }
        QMetaObject::invokeMethod(
            this, [this, offer = std::move(*offer)] { OfferUpdate(offer); }, Qt::QueuedConnection);
    });
}

void AppDelegate::startUpdateWorker(std::function<void()> work)
{
    if (m_updateWorker.joinable())
        m_updateWorker.join(); // the previous step has handed its result over and is ending
    m_updateRunning = true;
    m_updateWorker = std::thread([this, work = std::move(work)] {
        // Quitting sets the flag: every exchange of the update then ends within a second.
        QNHttpCancelScope exchanges(*m_updateCancel);
        work();
    });
}

void AppDelegate::OfferUpdate(const UpdateOffer& offer)
{
    if (!offer.forced) {
        std::unique_ptr<VellumAlertPanel> panel(VellumAlertPanel::alertWithMessageText(
            QString::fromStdString(offer.title), QString::fromStdString(offer.message), 450, 180,
            QString::fromStdString(offer.installButton), QString::fromStdString(offer.laterButton), std::nullopt,
            offer.referURL.empty() ? std::nullopt : std::optional<QString>(QString::fromStdString(offer.referURL))));
        if (panel->runModal() != 1) {
            m_updateRunning = false;
            return;
        }
    }
    m_progressDlgCtrl->showWindow();
    startUpdateWorker([this, offer] {
        // The worker never waits for this thread, which may be waiting for it at quit.
        auto outcome = std::make_shared<UpdateDownload>();
        try {
            QueuedProgressControl progress(m_progressDlgCtrl);
            outcome->preparation = SelfUpdate::Download(offer, &progress, false);
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this, [this, offer, outcome] { FinishUpdate(offer, *outcome); }, Qt::QueuedConnection);
    });
}

void AppDelegate::FinishUpdate(const UpdateOffer& offer, const UpdateDownload& download)
{
    m_updateRunning = false;
    m_progressDlgCtrl->close();
    if (m_updateCancel->load())
        return;
    if (download.failure) {
        // A failed download is told, and the installed version goes on.
        ErrorReport::Alert(download.failure, std::nullopt, "VellumDesktop");
        return;
    }
    // An archive that does not verify is never installed; the user is told and the installed
    // version goes on.
    if (!download.preparation.prepared) {
        QNException(QNExceptionName::kDesktop, 0,
                    QNBundle::mainBundle()->localizedString("VLErrUpdateNotVerified", std::nullopt))
            .alertPanel(std::nullopt, "VellumDesktop");
        return;
    }
    ConfirmAndInstallUpdate(offer.title, *download.preparation.prepared);
}

bool AppDelegate::ConfirmAndInstallUpdate(const std::string& title, const UpdateInstaller::Prepared& prepared)
{
    std::unique_ptr<VellumAlertPanel> confirm(VellumAlertPanel::alertWithMessageText(
        QString::fromStdString(title),
        QString::fromStdString(QNBundle::mainBundle()->localizedString("VLUpdateFinish", std::nullopt)), 450, 170,
        QString::fromStdString(QNBundle::mainBundle()->localizedString("VLButtonOK", std::nullopt))));
    if (confirm->runModal() != 1) {
        // Dismissed: nothing is installed, and the verified files do not linger.
        UpdateInstaller::Discard(prepared);
        return false;
    }
    try {
        m_updateInstaller(prepared);
    } catch (const FrameworkException& error) {
        // The installed version was put back: it goes on, and the user is told.
        UpdateInstaller::Discard(prepared);
        error.alertPanel(std::nullopt, "VellumDesktop");
        return false;
    }
    // The new version starts once this process has ended; quitting goes through the event loop,
    // so the window, the settings and the worker threads end as at any other quit.
    m_quittingForUpdate = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    return true;
}

void AppDelegate::applicationDidFinishLaunching()
{
    // An installed update quits before the window opens.
    if (m_quittingForUpdate)
        return;
    const QString host = QString::fromStdString(VellumConfigFile().GetProductionHost());
    m_hostReach = Reachability::reachabilityWithHostName(host);
    m_internetReach = Reachability::reachabilityForInternetConnection(host);
    for (Reachability* monitor : {m_hostReach.get(), m_internetReach.get()}) {
        connect(monitor, &Reachability::reachabilityChanged, this, &AppDelegate::reachabilityChanged);
        monitor->startNotifier(m_reachabilityInterval);
        updateStatus(monitor);
    }

    m_myWindowController = std::make_unique<MyWindowController>();
    m_myWindowController->SetSyncStarter([this](bool download) {
        // One worker per run; a later run replaces the reference, the running thread goes on.
        m_syncThread = std::make_shared<MainThread>();
        m_syncThread->DetachThreadS3Sync(m_myWindowController.get(), download, &AppDelegate::RunSync);
    });
    m_myWindowController->SetInternetReachable([this] {
        return !m_internetReach || m_internetReach->currentReachabilityStatus() == Reachability::Status::Reachable;
    });
    // Downloads from the content views, one worker per run.
    const auto startDownload = [this](ContentsDownloadStrip* target) {
        m_downloadThread = std::make_shared<MainThread>();
        m_downloadThread->DetachThreadDownloadSelectedContent(target);
    };
    m_myWindowController->tableviewController()->downloads()->setStarter(startDownload);
    m_myWindowController->imageBrowserViewController()->downloads()->setStarter(startDownload);
    m_myWindowController->showWindow();
    addPurchaseEntries();
    addAccountMenuItem();

    bool hasAccount = true;
    try {
        hasAccount = AccountStore::HasAccount();
    } catch (const FrameworkException& error) {
        error.alertPanel(QNBundle::mainBundle()->identifier(), "VellumDesktop");
    }
    if (!hasAccount)
        ShowAccountDialog();

    // The library keeps itself current: a run once the window is painted, then now and then.
    m_backgroundSync = std::make_unique<BackgroundSync>(m_myWindowController.get());
    m_backgroundSync->setCanRun([] { return AccountStore::HasAccount(); });
    m_backgroundSync->setDownloader([this] { m_myWindowController->DownloadMissingQuietly(); });
    if (auto* view = m_myWindowController->window()->findChild<QMenu*>(QStringLiteral("menuView")))
        m_backgroundSync->addMenuEntries(view);
    m_backgroundSync->start();
}

void AppDelegate::addAccountMenuItem()
{
    auto* menu = m_myWindowController->window()->findChild<QMenu*>(QStringLiteral("menuLibrary"));
    if (!menu)
        return;
    menu->addSeparator();
    QAction* item = menu->addAction(
        QString::fromStdString(QNBundle::mainBundle()->localizedString("VLTitleAccountMenu", std::nullopt)));
    item->setObjectName(QStringLiteral("actionAccount"));
    connect(item, &QAction::triggered, this, &AppDelegate::ShowAccountDialog);
}

void AppDelegate::ShowAccountDialog()
{
    if (!m_accountDialog) {
        QWidget* parent = m_myWindowController ? m_myWindowController->window() : nullptr;
        m_accountDialog = std::make_unique<AccountDialogController>(parent);
    }
    m_accountDialog->open();
}

bool AppDelegate::applicationOpenFile(const QString& path)
{
    const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    try {
        // The file itself decides, not the folder it lies in: browsers save purchases wherever
        // the user keeps downloads.
        const auto verdict = DataFileCheck::Check(cleaned.toStdString());
        if (verdict != DataFileCheck::Verdict::DataFile)
            throw QNException(QNExceptionName::kDesktop, 0, DataFileCheck::RefusalText(cleaned.toStdString(), verdict));
        m_filename = cleaned;
        m_pendingFiles.push_back(cleaned);
        startNextRegistration();
        return true;
    } catch (...) {
        ErrorReport::Alert(std::current_exception(), QNBundle::mainBundle()->identifier(), "VellumDesktop");
        return false;
    }
}

void AppDelegate::startNextRegistration()
{
    if (m_registering || m_pendingFiles.empty())
        return;
    const QString next = m_pendingFiles.front();
    m_pendingFiles.pop_front();
    m_registering = true;
    try {
        m_mainthread = std::make_shared<MainThread>();
        m_mainthread->DetachThreadMain(next.toStdString(), this);
    } catch (...) {
        m_registering = false;
        ErrorReport::Alert(std::current_exception(), QNBundle::mainBundle()->identifier(), "VellumDesktop");
    }
}

void AppDelegate::RegistrationEnded()
{
    m_registering = false;
    startNextRegistration();
}

void AppDelegate::addPurchaseEntries()
{
    QMainWindow* window = m_myWindowController->window();
    if (auto* menu = window->findChild<QMenu*>(QStringLiteral("menuLibrary"))) {
        auto* item = new QAction(
            QString::fromStdString(QNBundle::mainBundle()->localizedString("VLMenuAddPurchase", std::nullopt)), menu);
        item->setObjectName(QStringLiteral("actionAddPurchase"));
        item->setShortcut(QKeySequence::Open);
        menu->insertAction(menu->actions().value(0), item);
        if (menu->actions().size() > 1)
            menu->insertSeparator(menu->actions().value(1));
        connect(item, &QAction::triggered, this, &AppDelegate::chooseDataFiles);
    }
    auto* drop = new DataFileDrop(window);
    connect(drop, &DataFileDrop::filesDropped, this, [this](const QStringList& paths) {
        for (const QString& path : paths)
            applicationOpenFile(path);
    });
}

void AppDelegate::chooseDataFiles()
{
    auto localized = [](const char* key) {
        return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
    };
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // Qt's own dialog: the same on every desktop, and one the tests can drive.
    auto* dialog = new QFileDialog(m_myWindowController->window(), localized("VLTitleAddPurchase"), folder,
                                   localized("VLFilterDataFiles") + ";;" + localized("VLFilterAllFiles"));
    dialog->setObjectName(QStringLiteral("AddPurchaseDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& paths) {
        for (const QString& path : paths)
            applicationOpenFile(path);
    });
    dialog->open();
}

void AppDelegate::UpdateWindow(const std::optional<QString>& labelPath)
{
    if (m_myWindowController) {
        m_myWindowController->UpdateOutlineView(labelPath);
        m_myWindowController->UpdateAllView();
    }
    if (m_progressDlgCtrl)
        m_progressDlgCtrl->close();
}

void AppDelegate::AutoSaveToWebLibrary()
{
    if (AutoSaveSettings::ShouldAsk()) {
        AutoSaveAlertDlgController question;
        const int code = question.runModal();
        AutoSaveSettings::ApplyAnswer(code, question.notShowAgain());
    }
    if (AutoSaveSettings::IsAutoSaveOn() && m_myWindowController && m_autoSaveSyncStarter)
        m_autoSaveSyncStarter();
}

void AppDelegate::reachabilityChanged(Reachability* monitor)
{
    Q_ASSERT(monitor);
    updateStatus(monitor);
}

void AppDelegate::updateStatus(Reachability* monitor)
{
    if (monitor == m_hostReach.get() && monitor->currentReachabilityStatus() != Reachability::Status::NotReachable) {
        startSendOfflineLog();
        // The server can be reached again: what changed meanwhile comes in.
        if (m_backgroundSync)
            m_backgroundSync->networkCameBack();
    }
}

void AppDelegate::startSendOfflineLog()
{
    if (!m_offlineLogSender || m_sendingOfflineLog->exchange(true))
        return;
    // The exchange with the server is synchronous: never on the main thread.
    std::thread([sender = m_offlineLogSender, busy = m_sendingOfflineLog] {
        try {
            sender();
        } catch (const std::exception& error) {
            // Nothing for the user to do: the queue stays and goes with the next change.
            VLLog::Write(VLLOG_LOCATION(), std::string("offline queue not sent: ") + error.what());
        }
        busy->store(false);
    }).detach();
}

QString AppDelegate::LabelNameToKeep(const QString& labelID)
{
    VellumDB_Label labels(VellumDBStartup::DefaultPaths().library);
    labels.OpenContents_DB();
    if (const auto row = labels.SelectDataByColumn("label_id", labelID.toStdString()))
        return QString::fromStdString(row->name.value_or(""));
    if (labelID == LabelNames::trashBoxID())
        return LabelNames::trashBox();
    return labelID;
}

void AppDelegate::applicationWillTerminate()
{
    if (!m_myWindowController)
        return;
    try {
        const QStringList ids = m_myWindowController->GetCurrentLabelID();
        // No selection: the last kept label stays.
        if (ids.isEmpty())
            return;
        VellumConfigFile().SetConfigInfo("last_label", LabelNameToKeep(ids.front()).toStdString());
    } catch (const FrameworkException& error) {
        // Quitting goes on: the label is only a convenience for the next start.
        error.alertPanel(std::nullopt, "VellumDesktop");
    }
}
