#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "app/MainThread.h"

class CancelRequest;
class MyWindowController;
class QMenu;

// The synchronisations nobody asks for, so that every computer's library keeps itself current:
// one soon after start (after the window is painted), one when the network comes back, and one
// every "auto_sync_interval" minutes while the window is open (AutoSyncSettings; 0 turns all of
// them off). A run fetches what the web library knows (the download direction, without the
// download dialog), shows its progress in the status bar, never a dialog, and a failure as a
// quiet status message with a Retry link. Afterwards the views and the hint of purchases not on
// this computer are brought up to date, and with "auto_download" on those purchases are
// downloaded. One run at a time; a run the user starts waits for it (the library's run lock).
// Main thread only.
class BackgroundSync final : public QObject {
    Q_OBJECT
public:
    explicit BackgroundSync(MyWindowController* window, QObject* parent = nullptr);
    // Cancels a run that goes on and waits for its thread (within a second or so).
    ~BackgroundSync() override;

    // The engine's run; by default AppDelegate::RunSync.
    void setRun(MainThread::SyncRun run) { m_run = std::move(run); }
    // Whether a run may start now (an account is recorded); by default always.
    void setCanRun(std::function<bool()> canRun) { m_canRun = std::move(canRun); }
    // What downloads the purchases not on this computer after a run, when the setting asks.
    void setDownloader(std::function<void()> downloader) { m_downloader = std::move(downloader); }

    // The run at start, queued behind the window's first paint, and the periodic timer.
    void start();
    // The network is reachable again: a run, unless one goes on.
    void networkCameBack();
    // A run now, unless one goes on or the settings turn them off (Retry, the timer).
    void runNow();
    bool isRunning() const { return m_running; }
    // The interval as the settings give it now (the timer restarts with it).
    void applyInterval();
    // "Synchronise Automatically" (the intervals) and "Download New Purchases Automatically".
    void addMenuEntries(QMenu* menu);
    const QTimer& timer() const { return m_timer; }

signals:
    // A run has ended and the window shows its outcome.
    void runEnded(bool succeeded);

private:
    bool enabled() const;
    void finish(std::exception_ptr failure, bool cancelled);

    QPointer<MyWindowController> m_window;
    MainThread::SyncRun m_run;
    std::function<bool()> m_canRun;
    std::function<void()> m_downloader;
    QTimer m_timer;
    bool m_running = false;
    std::shared_ptr<CancelRequest> m_cancel;
    std::thread m_thread;
};
