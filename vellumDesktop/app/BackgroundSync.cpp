/*
 * Runs the download synchronisation in the background and adds the menu entries that control it.
 * Start-up, the timer, the Retry link and a returning network all lead to runNow, which starts one
 * worker thread. The worker posts its outcome to the main thread, where finish updates the status
 * bar and the views. m_running, m_cancel and m_thread are touched on the main thread only, so they
 * need no lock.
 */
#include "app/BackgroundSync.h"

#include <QActionGroup>
#include <QMenu>

#include "app/AppDelegate.h"
#include "app/CancelRequest.h"
#include "app/StatusBarProgress.h"
#include "common/FrameworkException.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "common/QNHttpCancelScope.h"
#include "common/VLLog.h"
#include "library/AutoSyncSettings.h"
#include "library/ErrorReport.h"
#include "sync/S3Sync.h"
#include "window/ContentsStatusText.h"
#include "window/LibraryCloudStatus.h"
#include "window/MyWindowController.h"

namespace {

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

} // namespace

BackgroundSync::BackgroundSync(MyWindowController* window, QObject* parent)
    : QObject(parent), m_window(window), m_run(&AppDelegate::RunSync), m_canRun([] { return true; })
{
    // This timer type keeps only whole-second accuracy, which is enough for intervals counted in
    // minutes.
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &BackgroundSync::runNow);
    if (m_window)
        connect(m_window->cloudStatus(), &LibraryCloudStatus::retryRequested, this, &BackgroundSync::runNow);
}

BackgroundSync::~BackgroundSync()
{
    // The request comes before the join so that the run can stop early. The join is required:
    // destroying a joinable std::thread ends the process, and the worker still posts to this
    // object.
    if (m_cancel)
        m_cancel->request();
    if (m_thread.joinable())
        m_thread.join();
}

bool BackgroundSync::enabled() const
{
    return AutoSyncSettings::IntervalMinutes() > 0;
}

void BackgroundSync::start()
{
    applyInterval();
    // Queued: the window is painted before the run starts, whatever the run costs.
    QTimer::singleShot(0, this, &BackgroundSync::runNow);
}

void BackgroundSync::networkCameBack()
{
    runNow();
}

void BackgroundSync::applyInterval()
{
    const int minutes = AutoSyncSettings::IntervalMinutes();
    if (minutes <= 0) {
        m_timer.stop();
        return;
    }
    // Starting a running timer begins its countdown anew; 15 minutes become 900000 ms.
    m_timer.start(minutes * 60 * 1000);
}

void BackgroundSync::runNow()
{
    // m_running is cleared in finish, not by the worker, so no new run starts until the last
    // outcome has been taken over.
    if (m_running || !m_window || !m_run || !enabled())
        return;
    try {
        if (!m_canRun())
            return;
    } catch (const std::exception& error) {
        VLLog::Write(VLLOG_LOCATION(), std::string("background synchronisation not started: ") + error.what());
        return;
    }
    // Assigning to a std::thread that is still joinable would end the process, so the old one is
    // joined even though its work is done.
    if (m_thread.joinable())
        m_thread.join(); // the last run has handed its outcome over and is ending
    m_running = true;
    // Each run gets its own request, so an earlier cancellation cannot stop it.
    m_cancel = std::make_shared<CancelRequest>();
    m_window->cloudStatus()->showSyncProgress(0);
    // The run and the request are copied here, so a later setRun affects only the next run.
    m_thread = std::thread([this, run = m_run, cancel = m_cancel, status = QPointer(m_window->cloudStatus())] {
        std::exception_ptr failure;
        try {
            StatusBarProgress progress(status.data());
            run(&progress, true, *cancel);
        } catch (const QNException& error) {
            // An exception that left the thread function would end the process, so failures travel
            // to finish as a pointer. Only a QNException has its storage error localized; others
            // pass unchanged.
            failure = std::make_exception_ptr(S3Sync::LocalizeStorageError(error));
        } catch (...) {
            failure = std::current_exception();
        }
        const bool cancelled = cancel->requested();
        QMetaObject::invokeMethod(
            this, [this, failure, cancelled] { finish(failure, cancelled); }, Qt::QueuedConnection);
    });
}

void BackgroundSync::finish(std::exception_ptr failure, bool cancelled)
{
    m_running = false;
    if (!m_window)
        return;
    LibraryCloudStatus* status = m_window->cloudStatus();
    // Checked before the failure, because a cancelled run may also have raised; it then clears the
    // status without an error and without runEnded.
    if (cancelled) {
        status->clearSync();
        return;
    }
    if (failure) {
        // Nobody asked for this run: a quiet line with a Retry link, never an alert box.
        const ErrorReport report = ErrorReport::Of(failure);
        VLLog::Write(VLLOG_LOCATION(), "background synchronisation failed: " + report.sentence);
        status->showSyncFailure(QString::fromStdString(report.sentence));
        emit runEnded(false);
        return;
    }
    status->clearSync();
    MyWindowController::runCommand([this] {
        m_window->RefreshLibraryViews();
        m_window->UpdateOutlineView(std::nullopt);
        if (AutoSyncSettings::DownloadsNewPurchases() && m_window->cloudStatus()->missingCount() > 0 && m_downloader)
            m_downloader();
    });
    emit runEnded(true);
}

void BackgroundSync::addMenuEntries(QMenu* menu)
{
    menu->addSeparator();
    QMenu* intervals = menu->addMenu(localized("VLMenuAutoSync"));
    intervals->setObjectName(QStringLiteral("menuAutoSync"));
    auto* group = new QActionGroup(intervals);
    for (const int minutes : AutoSyncSettings::kOfferedMinutes) {
        const QString title = minutes == 0 ? localized("VLMenuAutoSyncOff")
                                           : ContentsStatusText::plural("VLMenuAutoSyncEvery", minutes).arg(minutes);
        QAction* item = intervals->addAction(title);
        // The name carries the minutes, such as actionAutoSync15 for 15, and the handler at the
        // end finds the entry to tick by it.
        item->setObjectName(QStringLiteral("actionAutoSync%1").arg(minutes));
        item->setCheckable(true);
        group->addAction(item);
        // triggered is not emitted by setChecked, so updating the ticks does not write the
        // settings back.
        connect(item, &QAction::triggered, this, [this, minutes] {
            MyWindowController::runCommand([this, minutes] {
                // Stored first, since applyInterval reads the value back from the settings.
                AutoSyncSettings::SetIntervalMinutes(minutes);
                applyInterval();
            });
        });
    }
    QAction* download = menu->addAction(localized("VLMenuAutoDownload"));
    download->setObjectName(QStringLiteral("actionAutoDownload"));
    download->setCheckable(true);
    connect(download, &QAction::toggled, this,
            [](bool on) { MyWindowController::runCommand([on] { AutoSyncSettings::SetDownloadsNewPurchases(on); }); });
    // The ticks follow the settings file, which vellumctl or another window may have changed.
    connect(menu, &QMenu::aboutToShow, this, [intervals, download] {
        const int current = AutoSyncSettings::IntervalMinutes();
        for (QAction* item : intervals->actions())
            item->setChecked(item->objectName() == QStringLiteral("actionAutoSync%1").arg(current));
        // toggled does fire on setChecked; without the blocker, merely opening the menu could
        // store the setting again.
        const QSignalBlocker quiet(download);
        download->setChecked(AutoSyncSettings::DownloadsNewPurchases());
    });
}
