/*
 * Checks that work handed over by a worker thread runs on the main thread while the worker waits,
 * for plain calls, exceptions and alerts. In each of these tests the worker sets an atomic flag
 * last, and the main thread processes events until it sees the flag and only then joins.
 */
#include <QMessageBox>
#include <QtTest>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "tests/gui/support/WhenModalAppears.h"
#include "platform/MainThreadDispatcher.h"
#include "tests/gui/platform/PlatformTests.h"
#include "common/QNException.h"
#include "platform/WidgetAlertPresenter.h"

class MainThreadTest : public QObject {
    Q_OBJECT
private slots:
    void workFromAWorkerRunsOnTheMainThreadAndTheWorkerWaits()
    {
        std::atomic<bool> done = false;
        bool ranOnMain = false;
        int value = 0;
        std::thread worker([&] {
            MainThreadDispatcher::performAndWait([&] {
                ranOnMain = MainThreadDispatcher::isMainThread();
                value = 42;
            });
            // Written by the main thread before performAndWait returned.
            done = (value == 42);
        });
        // QTRY_VERIFY runs the event loop while it polls. Joining first would block the main
        // thread, and the worker would wait for it forever.
        QTRY_VERIFY(done);
        worker.join();
        QVERIFY(ranOnMain);
    }

    void onTheMainThreadTheWorkRunsAtOnce()
    {
        bool ran = false;
        // Waiting for itself would never end here, so the call has to run the work directly; no
        // event loop runs before the check.
        MainThreadDispatcher::performAndWait([&] { ran = true; });
        QVERIFY(ran);
    }

    void anExceptionOnTheMainThreadReachesTheWorker()
    {
        std::atomic<bool> done = false;
        std::string caught;
        std::thread worker([&] {
            try {
                MainThreadDispatcher::performAndWait([] { throw QNException(QNExceptionName::kDesktop, 0, "boom"); });
            } catch (const QNException& error) {
                caught = error.reason();
            }
            // Set outside the try block, so a missing exception shows as an empty reason below and
            // not as a timeout.
            done = true;
        });
        QTRY_VERIFY(done);
        worker.join();
        QCOMPARE(caught, std::string("boom"));
    }

    void anAlertFromAWorkerWaitsUntilDismissedAndShowsPlainText()
    {
        WidgetAlertPresenter presenter;
        std::atomic<bool> done = false;
        // Starts out true, so the test also fails if the box never appears.
        bool doneWhileShown = true;
        QString text, title;
        Qt::TextFormat format = Qt::AutoText;
        whenModalAppears([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            text = box->text();
            title = box->windowTitle();
            format = box->textFormat();
            doneWhileShown = done;
            box->accept();
        });
        std::thread worker([&] {
            presenter.showAlert(std::string("Vellum"), "HTTP 404 : https://example.test/a%20b <b>x</b>");
            done = true;
        });
        QTRY_VERIFY(done);
        worker.join();
        QVERIFY(!doneWhileShown);
        QCOMPARE(title, QStringLiteral("Vellum"));
        QCOMPARE(text, QStringLiteral("HTTP 404 : https://example.test/a%20b <b>x</b>"));
        // text() returns the raw string either way; the format is what keeps the tags from being
        // rendered.
        QCOMPARE(format, Qt::PlainText);
    }
};

int runMainThreadTest(int argc, char** argv)
{
    MainThreadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainThreadTest.moc"
