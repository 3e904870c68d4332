#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>
#include <atomic>
#include <thread>

#include "PlatformTests.h"
#include "ProgressControl.h"
#include "ProgressDialogController.h"
#include "StringResource.h"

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
        control.PushRange(0, 50);
        control.PushRange(50, 100);
        control.SetPos(100, false);
        QCOMPARE(dialog->progress()->value(), 50);
        control.SetPos(0, false);
        QCOMPARE(dialog->progress()->value(), 25);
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

private:
    static void MainThreadDispatcherRead(const std::shared_ptr<ProgressDialogController>& dialog, int& position,
                                         QString& text);
};

#include "MainThreadDispatcher.h"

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
