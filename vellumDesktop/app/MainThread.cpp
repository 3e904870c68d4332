/*
 * Runs file opening, synchronisation and single-content downloads, each on a detached worker
 * thread. A run touches its window or view in blocks that the main thread executes while the
 * worker waits, which is why these blocks can capture the worker's locals by reference. The window
 * or view may go between two blocks, so each block checks for it again. An error of the work
 * itself is kept as an exception_ptr and shown before the closing updates. The runs share one
 * count of live workers, which main polls at quit.
 */
#include "app/MainThread.h"

#include <QProgressBar>
#include <QPushButton>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

#include "app/AppDelegate.h"
#include "app/CancelRequest.h"
#include "download/ContentsDownloadStrip.h"
#include "download/ContentsInfoCell.h"
#include "download/MainThreadOperationDelegate.h"
#include "sync/S3Sync.h"
#include "window/SyncWindow.h"
#include "common/FrameworkException.h"
#include "library/ErrorReport.h"
#include "platform/MainThreadDispatcher.h"
#include "acquisition/OpenContentsFile.h"
#include "platform/ProgressControl.h"
#include "platform/ProgressDialogController.h"
#include "common/QNBundle.h"

std::atomic<int> MainThread::s_running{0};

void MainThread::detach(std::function<void()> run)
{
    // Counted before the thread exists, so that RunningCount includes the run as soon as detach
    // returns. When the thread cannot be created, the catch block takes the count back.
    ++s_running;
    try {
        std::thread([run = std::move(run)] {
            run();
            // Lowered only after run has returned, so its final updates on the main thread still
            // count as running.
            --s_running;
        }).detach();
    } catch (...) {
        --s_running;
        throw;
    }
}

void MainThread::DetachThreadMain(const std::string& fileName, AppDelegate* appDelegate)
{
    // The object has no state: a run may outlive the starter's reference to it.
    detach([fileName, delegate = QPointer<AppDelegate>(appDelegate)] { MainThread().threadMain(fileName, delegate); });
}

void MainThread::threadMain(const std::string& fileName, QPointer<AppDelegate> appDelegate)
{
    // However the run ends, the delegate hears of it and starts the next file waiting.
    struct EndNotice {
        // A reference to the parameter of threadMain, which outlives this local. As the first
        // local declared, endNotice is destroyed last, after the run has let go of its dialog.
        QPointer<AppDelegate>& delegate;
        ~EndNotice()
        {
            // Destructors are noexcept by default: an exception that left this one would terminate
            // the process.
            try {
                MainThreadDispatcher::performAndWait([this] {
                    if (delegate)
                        delegate->RegistrationEnded();
                });
            } catch (...) {
                // The application is going away: nothing waits for the next file.
            }
        }
    } endNotice{appDelegate};
    std::shared_ptr<ProgressDialogController> dialog;
    MainThreadDispatcher::performAndWait([&] {
        // A delegate that is already gone leaves the dialog null, but the file is still opened.
        if (!appDelegate)
            return;
        dialog = appDelegate->GetProgressDlgCtrl();
        if (dialog)
            dialog->showWindow();
    });

    // Kept whole, not as a copy of its base: the text shown is the exception's own, with the
    // status and address of a failed download.
    std::exception_ptr failure;
    std::string label;
    try {
        ProgressControl progress(dialog);
        OpenFile(fileName, &progress, label);
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        ErrorReport::Alert(failure, QNBundle::mainBundle()->identifier(), "VellumDesktop");
        MainThreadDispatcher::performAndWait([&] {
            if (appDelegate)
                appDelegate->UpdateWindow(std::nullopt);
        });
        // Skips the auto-save step; endNotice still reports the end of the run on the way out.
        return;
    }
    try {
        MainThreadDispatcher::performAndWait([&] {
            // An empty label is passed as nullopt, the same value the window gets after a failure.
            if (appDelegate)
                appDelegate->UpdateWindow(label.empty() ? std::nullopt
                                                        : std::optional<QString>(QString::fromStdString(label)));
        });
        MainThreadDispatcher::performAndWait([&] {
            if (appDelegate)
                appDelegate->AutoSaveToWebLibrary();
        });
    } catch (...) {
        ErrorReport::Alert(std::current_exception(), QNBundle::mainBundle()->identifier(), "VellumDesktop");
    }
}

void MainThread::DetachThreadS3Sync(SyncWindow* window, bool isDownload, SyncRun run)
{
    // Taken here, on the main thread, while the window surely lives.
    const QPointer<QObject> object(dynamic_cast<QObject*>(window));
    // A window that is no QObject gives a null QPointer from the start, which must not be taken
    // for one destroyed later. With watched false the lookup returns the raw pointer every time;
    // with watched true it returns nullptr once object has become null.
    const bool watched = !object.isNull();
    detach([window, object, watched, isDownload, run = std::move(run)] {
        const WindowLookup lookup = [&]() -> SyncWindow* { return !watched || object ? window : nullptr; };
        MainThread().threadS3Sync(lookup, isDownload, run);
    });
}

void MainThread::threadS3Sync(const WindowLookup& window, bool isDownload, const SyncRun& run)
{
    std::shared_ptr<ProgressDialogController> dialog;
    // Shared by the worker and the button's click handler, so it lives until both have let go of
    // it.
    auto cancel = std::make_shared<CancelRequest>();
    QMetaObject::Connection cancelButton;
    MainThreadDispatcher::performAndWait([&] {
        SyncWindow* const target = window();
        if (!target)
            return;
        dialog = target->GetProgressDlgCtrl();
        if (!dialog)
            return;
        dialog->buttonCancel()->setText(
            QString::fromStdString(QNBundle::mainBundle()->localizedString("VLButtonCancel", std::nullopt)));
        // The click handler below disables the button, so a run that was cancelled earlier may
        // have left it that way.
        dialog->buttonCancel()->setEnabled(true);
        dialog->buttonCancel()->show();
        // The handler holds a shared_ptr to the dialog and so keeps it alive as long as the
        // connection exists. ButtonRelease therefore has to disconnect it, not just hide the
        // button.
        cancelButton = QObject::connect(dialog->buttonCancel(), &QPushButton::clicked, dialog.get(), [cancel, dialog] {
            dialog->buttonCancel()->setEnabled(false);
            cancel->request();
        });
        dialog->showWindow();
    });
    // The dialog serves other runs afterwards: its Cancel button leaves with this one.
    struct ButtonRelease {
        // Both members refer to locals declared earlier, which are destroyed after this object.
        // The cleanup thus runs on the early return after an error as well as at the normal end.
        std::shared_ptr<ProgressDialogController>& dialog;
        QMetaObject::Connection& connection;
        ~ButtonRelease()
        {
            if (!dialog)
                return;
            MainThreadDispatcher::performAndWait([&] {
                QObject::disconnect(connection);
                dialog->buttonCancel()->hide();
            });
        }
    } release{dialog, cancelButton};

    std::exception_ptr failure;
    try {
        ProgressControl progress(dialog);
        // An empty run does no work and counts as a success, so the window updates below still
        // follow.
        if (run)
            run(&progress, isDownload, *cancel);
    } catch (const QNException& error) {
        // Only a QNException is reworded; an exception of another type is kept as it was thrown by
        // the handler below.
        failure = std::make_exception_ptr(S3Sync::LocalizeStorageError(error));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        ErrorReport::Alert(failure, QNBundle::mainBundle()->identifier(), "VellumDesktop");
        // The views stay as they were; only the progress dialog goes.
        MainThreadDispatcher::performAndWait([&] {
            if (dialog)
                dialog->close();
        });
        return;
    }
    try {
        MainThreadDispatcher::performAndWait([&] {
            if (SyncWindow* const target = window())
                target->UpdateAllView();
        });
        MainThreadDispatcher::performAndWait([&] {
            if (SyncWindow* const target = window())
                target->UpdateOutlineView(std::nullopt);
        });
        // Reached only after both view updates have returned. An upload ends without this step.
        if (isDownload)
            MainThreadDispatcher::performAndWait([&] {
                if (SyncWindow* const target = window())
                    target->DownloadContents();
            });
    } catch (...) {
        ErrorReport::Alert(std::current_exception(), QNBundle::mainBundle()->identifier(), "VellumDesktop");
    }
}

void MainThread::DetachThreadDownloadSelectedContent(ContentsDownloadStrip* target)
{
    // The QPointer is made before the thread starts, so the worker never holds a raw pointer to a
    // view that may go.
    detach([strip = QPointer<ContentsDownloadStrip>(target)] { MainThread().threadDownloadSelectedContent(strip); });
}

void MainThread::threadDownloadSelectedContent(QPointer<ContentsDownloadStrip> target)
{
    std::int32_t id = 0;
    std::shared_ptr<S3Sync> sync;
    std::shared_ptr<MainThreadOperationDelegate> progress;
    MainThreadDispatcher::performAndWait([&] {
        if (!target)
            return;
        // The row id and the sync object are copied out here, so the download itself needs nothing
        // more from the view.
        id = target->rowId();
        sync = target->sync();
        // Only a list cell hands its progress bar and title to the download.
        if (dynamic_cast<ContentsInfoCell*>(target.data()))
            progress = target->progressDelegate();
        target->progressBar()->show();
        target->SetCancelBtnTransparent(false);
    });
    if (!sync)
        return;

    std::exception_ptr failure;
    try {
        // The delegate is null for a view that is not a ContentsInfoCell. The local shared_ptr
        // keeps it alive during the call even if the view goes.
        sync->DownloadSelectedContent(id, progress.get());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure && !sync->isCancelled()) {
        // A download can return without an exception and still leave no file. A view that has gone
        // cannot be asked, so it counts as arrived and no error is raised; a live view without its
        // file turns the run into a failure.
        bool arrived = true;
        MainThreadDispatcher::performAndWait([&] { arrived = !target || target->hasContentFile(); });
        if (!arrived)
            failure = std::make_exception_ptr(QNException(
                QNExceptionName::kDesktop, 0, QNBundle::mainBundle()->localizedString("VLErrDownload", std::nullopt)));
    }
    if (failure)
        ErrorReport::Alert(failure, QNBundle::mainBundle()->identifier(), "VellumDesktop");
    // Runs after success, failure and cancellation alike, to undo what the first block showed.
    MainThreadDispatcher::performAndWait([&] {
        if (!target)
            return;
        target->progressBar()->hide();
        target->ReloadView();
        target->SetCancelBtnTransparent(true);
    });
}
