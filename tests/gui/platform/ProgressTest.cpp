/*
 * Checks how progress reported through ProgressControl reaches the widgets of a
 * ProgressDialogController. Positions pass through a stack of nested ranges and end up on a bar
 * from 0 to 100. On the main thread an update shows at once; from a worker it is handed over to
 * the main thread, and the last argument says whether the worker waits for that. Updates that do
 * not wait are merged while the main thread is busy, and the controller is destroyed on the GUI
 * thread whoever held it last.
 */
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>
#include <atomic>
#include <thread>
#include <QThread>

#include "tests/gui/platform/PlatformTests.h"
#include "platform/ProgressControl.h"
#include "platform/ProgressDialogController.h"
#include "common/StringResource.h"

class ProgressTest : public QObject {
    Q_OBJECT
private slots:
    void windowIsTitledWithTheApplicationName()
    {
        ProgressDialogController dialog;
        QCOMPARE(dialog.window()->windowTitle(), QString::fromStdString(StringResource::getAppName()));
        QCOMPARE(dialog.progress()->minimum(), 0);
        QCOMPARE(dialog.progress()->maximum(), 100);
        QVERIFY(dialog.buttonOK());
        QVERIFY(dialog.buttonCancel());
    }

    void nestedRangesMapPositionsOntoTheBar()
    {
        auto dialog = std::make_shared<ProgressDialogController>();
        ProgressControl control(dialog);
        control.SetPos(37, false);
        QCOMPARE(dialog->progress()->value(), 37);
        // Each range is relative to the one around it: 50 to 100 within 0 to 50 is 25 to 50 on the
        // bar. So position 100 shows as 50 and position 0 as 25.
        control.PushRange(0, 50);
        control.PushRange(50, 100);
        control.SetPos(100, false);
        QCOMPARE(dialog->progress()->value(), 50);
        control.SetPos(0, false);
        QCOMPARE(dialog->progress()->value(), 25);
        // Each PushRange needs its own PopRange; after both, positions map straight onto the bar
        // again.
        control.PopRange();
        control.PopRange();
        QCOMPARE(control.currentRange(), QNProgress::Range({0, 100}));
        control.Set(80, "Almost", false);
        QCOMPARE(dialog->progress()->value(), 80);
        QCOMPARE(dialog->textField()->text(), QStringLiteral("Almost"));
    }

    void anUpdateWithoutMessageOrPositionChangesNothing()
    {
        ProgressDialogController dialog;
        dialog.updateControl(std::string("Start"), 10, false);
        // A missing message and the position -1 both mean "leave as it is", whereas 0 further down
        // is a real position and resets the bar.
        dialog.updateControl(std::nullopt, -1, false);
        QCOMPARE(dialog.textField()->text(), QStringLiteral("Start"));
        QCOMPARE(dialog.progress()->value(), 10);
        dialog.updateControl(std::nullopt, 0, false);
        QCOMPARE(dialog.progress()->value(), 0);
        QCOMPARE(dialog.textField()->text(), QStringLiteral("Start"));
    }

    void aWorkerReportsOnTheMainThreadAndWaits()
    {
        auto dialog = std::make_shared<ProgressDialogController>();
        dialog->showWindow();
        std::atomic<bool> done = false;
        int seenByWorker = -1;
        QString textSeenByWorker;
        std::thread worker([&] {
            ProgressControl control(dialog);
            // The inner range covers 40 to 60 of the bar, so position 50 lands at 40 + 20 / 2 =
            // 50.
            control.PushRange(20, 60);
            control.PushRange(50, 100);
            control.Set(50, "Downloading 50%", true);
            // Applied before Set returned: read back on the main thread.
            MainThreadDispatcherRead(dialog, seenByWorker, textSeenByWorker);
            done = true;
        });
        QTRY_VERIFY(done);
        worker.join();
        QCOMPARE(seenByWorker, 50);
        QCOMPARE(textSeenByWorker, QStringLiteral("Downloading 50%"));
        dialog->close();
        QVERIFY(!dialog->window()->isVisible());
    }

    void aWorkerNeverTouchesTheWidgetsWhateverTheFlag()
    {
        auto dialog = ProgressDialogController::create();
        dialog->showWindow();
        dialog->updateControl(std::string("Start"), 0, false);
        // The counter is shared by all controllers, so the test compares it with its value at this
        // point and not with zero.
        const int offThreadBefore = ProgressDialogController::offThreadUpdates();
        HandOverCounter handOvers;
        dialog->installEventFilter(&handOvers);

        // A fast reporter that does not wait: nothing reaches the widgets on its thread, and
        // what it reports while the GUI thread is busy arrives as one hand-over, the last state.
        std::thread worker([&] {
            ProgressControl control(dialog);
            for (int piece = 0; piece <= 100; ++piece)
                control.Set(piece, "piece " + std::to_string(piece), false);
        });
        // Joining without running the event loop works only because no update waits. It also keeps
        // the main thread from delivering anything, so the widgets must still show the old state.
        worker.join();
        QCOMPARE(dialog->progress()->value(), 0);
        QCOMPARE(dialog->textField()->text(), QStringLiteral("Start"));
        // Now events are processed. The 101 updates must arrive as a single queued call that
        // carries the last position and the last text.
        QTRY_COMPARE(dialog->progress()->value(), 100);
        QCOMPARE(dialog->textField()->text(), QStringLiteral("piece 100"));
        QCOMPARE(handOvers.count, 1);

        // A waiting update also shows what was queued before it, in order.
        std::atomic<bool> done = false;
        int seenByWorker = -1;
        QString textSeenByWorker;
        std::thread waiting([&] {
            ProgressControl control(dialog);
            control.SetMsg("queued text", false);
            // Waiting for the position also brings in the message queued before it, so both can be
            // read back right after.
            control.SetPos(42, true);
            MainThreadDispatcherRead(dialog, seenByWorker, textSeenByWorker);
            done = true;
        });
        QTRY_VERIFY(done);
        waiting.join();
        QCOMPARE(seenByWorker, 42);
        QCOMPARE(textSeenByWorker, QStringLiteral("queued text"));
        QCOMPARE(ProgressDialogController::offThreadUpdates(), offThreadBefore);
        dialog->close();
    }

    void aControllerLastHeldByAWorkerIsDestroyedOnTheGuiThread()
    {
        auto dialog = ProgressDialogController::create();
        std::atomic<bool> destroyedOnGuiThread = false;
        std::atomic<bool> destroyed = false;
        QThread* const gui = QThread::currentThread();
        // Connected without a receiver object, so the lambda runs on whichever thread destroys the
        // controller. With a receiver on the GUI thread it would be queued there and the check
        // would prove nothing.
        connect(dialog.get(), &QObject::destroyed, [&] {
            destroyedOnGuiThread = QThread::currentThread() == gui;
            // Set last: once the main thread sees this flag, the thread check is already stored.
            destroyed = true;
        });
        // The move leaves the main thread without a reference, so it is the worker that lets go of
        // the controller, with an update reported just before.
        std::thread worker([held = std::move(dialog)]() mutable {
            ProgressControl control(held);
            control.SetPos(10, false);
            held.reset();
        });
        worker.join();
        // The main thread was blocked in join, so the destruction can happen on it only once
        // events are processed here.
        QTRY_VERIFY(destroyed.load());
        QVERIFY(destroyedOnGuiThread.load());
    }

private:
    // Counts the queued calls delivered to the object it filters.
    struct HandOverCounter final : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MetaCall)
                ++count;
            // Lets the event through; returning true would swallow the queued call and the bar
            // would never move.
            return false;
        }
        // Event filters run on the thread of the watched object, here the main thread, so a plain
        // int is enough.
        int count = 0;
    };

    static void MainThreadDispatcherRead(const std::shared_ptr<ProgressDialogController>& dialog, int& position,
                                         QString& text);
};

#include "platform/MainThreadDispatcher.h"

// Lets a worker see the widgets without touching them: the main thread does the reading, and since
// the caller waits, both references are filled in on return.
void ProgressTest::MainThreadDispatcherRead(const std::shared_ptr<ProgressDialogController>& dialog, int& position,
                                            QString& text)
{
    MainThreadDispatcher::performAndWait([&] {
        position = dialog->progress()->value();
        text = dialog->textField()->text();
    });
}

int runProgressTest(int argc, char** argv)
{
    ProgressTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ProgressTest.moc"
