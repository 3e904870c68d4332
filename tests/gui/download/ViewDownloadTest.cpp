// Downloads started from the list and the grid for contents whose file has gone missing: when
// they are offered, and that a run always ends with its controls hidden and the view redrawn.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "common/AlertPresenter.h"
#include "tests/support/RecordingAlerts.h"
#include "download/ContentViewDownloads.h"
#include "download/ContentsDownloadStrip.h"
#include "download/ContentsEntity.h"
#include "download/ContentsInfoCell.h"
#include "library/ContentsReader.h"
#include "window/ContentsRowModel.h"
#include "tests/gui/support/LibraryFixture.h"
#include "app/MainThread.h"
#include "window/MyImageBrowserViewController.h"
#include "window/MyTableViewController.h"
#include "window/MyWindowController.h"
#include "sync/S3Sync.h"
#include "common/VellumConfigFile.h"

namespace {

// Gets the path through the content's row, so the id must be one that addContent returned: the row
// is used without checking that it was found.
std::string fileOf(std::int32_t id)
{
    ContentsReader reader;
    return ContentsReader::contentsFilePath(reader.contentsOf(id)->file_name);
}

} // namespace

// Each test builds its own library and passes the views a starter, the function that Download
// calls with the new strip. Swapping the starter lets a test hold a run open, complete it on the
// spot or hand it to a real worker.
class ViewDownloadTest : public QObject {
    Q_OBJECT
private slots:
    void aDownloadIsOfferedOnlyForAMissingFileOfAnOpenableType()
    {
        LibraryFixture library;
        DemoLibrary::Content content;
        const std::int32_t here = DemoLibrary::addContent(content);
        content.withFile = false;
        const std::int32_t missing = DemoLibrary::addContent(content);
        // withFile is still false here, so this content's file is missing too and its type is the
        // only thing left to refuse it.
        content.fileType = "3";
        const std::int32_t unsupported = DemoLibrary::addContent(content);
        MyTableViewController list;
        ContentViewDownloads* downloads = list.downloads();
        // Must come before setStarter: even a content with a missing file is not offered while the
        // view has no starter.
        QVERIFY(!downloads->canDownload(missing)); // nothing runs a download yet

        std::vector<ContentsDownloadStrip*> started;
        // Only records the strip and never runs it, so the download stays under way for the last
        // two checks.
        downloads->setStarter([&](ContentsDownloadStrip* strip) { started.push_back(strip); });
        const struct {
            const char* name;
            std::int32_t id;
            bool offered;
        } cases[] = {{"file here", here, false},
                     {"file missing", missing, true},
                     {"type not openable", unsupported, false},
                     {"no such content", 9999, false}};
        for (const auto& c : cases)
            QVERIFY2(downloads->canDownload(c.id) == c.offered, c.name);

        // The starter is called before Download returns, which is why the recorded strip can be
        // compared without running the event loop.
        ContentsDownloadStrip* strip = downloads->Download(missing);
        QVERIFY(strip && dynamic_cast<ContentsInfoCell*>(strip));
        QCOMPARE(started, std::vector<ContentsDownloadStrip*>{strip});
        QVERIFY(strip->sync());
        QVERIFY(!downloads->canDownload(missing)); // one download of a content at a time
        QVERIFY(!downloads->Download(missing));
    }

    void aContentWhoseFileArrivedShowsInTheViewAfterTheRun()
    {
        LibraryFixture library;
        DemoLibrary::Content content;
        content.withFile = false;
        const std::int32_t id = DemoLibrary::addContent(content);
        MyWindowController window; // Unlabeled selected: where the content belongs
        // The row exists but its file does not, and neither view lists it. These zeros are the
        // baseline for the counts of one at the end.
        QCOMPARE(window.imageBrowserViewController()->FileItems().size(), 0u);
        QCOMPARE(window.tableviewController()->contentsInfoList()->rows().size(), 0u);

        // A run that brought the file: the strip reloads and both views show the content.
        for (ContentViewDownloads* downloads :
             {window.imageBrowserViewController()->downloads(), window.tableviewController()->downloads()}) {
            // On the first pass there is nothing to remove and the call just returns false. On the
            // second pass it takes away the file that the grid's run wrote, since otherwise the
            // list would have no missing file to download.
            std::filesystem::remove(fileOf(id));
            downloads->setStarter([](ContentsDownloadStrip* strip) {
                std::ofstream(fileOf(strip->rowId())) << "%PDF-1.4\n%%EOF\n";
                strip->ReloadView();
            });
            QVERIFY(downloads->Download(id));
        }
        // Two runs brought the same content, yet each view lists it once.
        QCOMPARE(window.imageBrowserViewController()->FileItems().size(), 1u);
        QCOMPARE(window.tableviewController()->contentsInfoList()->rows().size(), 1u);
    }

    void aFailedRunEndsWithItsControlsHiddenAndTheViewRedrawn_data()
    {
        QTest::addColumn<bool>("fromList");
        QTest::newRow("list cell") << true;
        QTest::newRow("grid entity") << false;
    }
    void aFailedRunEndsWithItsControlsHiddenAndTheViewRedrawn()
    {
        QFETCH(bool, fromList);
        LibraryFixture library;
        // Storage is reached through a web-library server that does not answer.
        VellumConfigFile().SetConfigInfo("production_host", "127.0.0.1:1");
        DemoLibrary::Content content;
        content.withFile = false;
        const std::int32_t id = DemoLibrary::addContent(content);
        auto alerts = std::make_shared<RecordingAlerts>();
        // The presenter is shared by the whole program, so the previous one is kept and put back
        // at the end.
        const auto previous = AlertPresenter::current();
        AlertPresenter::setCurrent(alerts);

        MyWindowController window;
        ContentViewDownloads* downloads =
            fromList ? window.tableviewController()->downloads() : window.imageBrowserViewController()->downloads();
        // The starter captures the worker by reference and the run is detached, so the worker has
        // to stay alive until the wait for RunningCount below is over.
        MainThread worker;
        downloads->setStarter([&](ContentsDownloadStrip* strip) { worker.DetachThreadDownloadSelectedContent(strip); });
        // Set up before Download so that an early end of the run is counted as well.
        QSignalSpy ended(downloads, &ContentViewDownloads::downloadEnded);
        // A QPointer turns null when the strip is destroyed, which happens while the test is still
        // looking at it. A plain pointer would dangle in the conditions below.
        QPointer<ContentsDownloadStrip> strip = downloads->Download(id);
        QVERIFY(strip);
        QCOMPARE(dynamic_cast<ContentsEntity*>(strip.data()) != nullptr, !fromList);
        // While it runs, its progress and cancel button show.
        QTRY_VERIFY(!strip || (!strip->progressBar()->isHidden() && !strip->cancelButton()->isHidden()) ||
                    ended.count() == 1);

        // Allows 20 seconds instead of the macro's default of five, as the run has to fail at the
        // network first.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
        QTRY_VERIFY(!strip); // reloaded: the strip is gone
        // The signal and the vanished strip do not prove that the worker function has returned.
        // Waiting for zero keeps the library and the worker from being destroyed under a running
        // thread.
        QTRY_COMPARE(MainThread::RunningCount(), 0);
        QCOMPARE(alerts->count(), 1);
        QVERIFY(!std::filesystem::exists(fileOf(id)));
        QVERIFY(downloads->canDownload(id)); // and it is offered again
        AlertPresenter::setCurrent(previous);
    }

    void cancelStopsTheRun()
    {
        LibraryFixture library;
        VellumConfigFile().SetConfigInfo("production_host", "127.0.0.1:1");
        DemoLibrary::Content content;
        content.withFile = false;
        const std::int32_t id = DemoLibrary::addContent(content);
        auto alerts = std::make_shared<RecordingAlerts>();
        const auto previous = AlertPresenter::current();
        AlertPresenter::setCurrent(alerts);

        MyTableViewController list;
        std::vector<QPointer<ContentsDownloadStrip>> started;
        // Keeps the strip without starting anything, which puts the cancel click ahead of the
        // worker function every time.
        list.downloads()->setStarter([&](ContentsDownloadStrip* strip) { started.push_back(strip); });
        QPointer<ContentsDownloadStrip> strip = list.downloads()->Download(id);
        // Cancelled before the worker ran: the worker finds the flag and fetches nothing.
        strip->cancelButton()->click();
        QVERIFY(strip->sync()->isCancelled());
        // Called directly on the test's own thread rather than detached, so the order of cancel
        // and run does not depend on timing.
        MainThread().threadDownloadSelectedContent(strip);
        QTRY_VERIFY(!strip);
        QCOMPARE(alerts->count(), 0); // a cancel is no error
        AlertPresenter::setCurrent(previous);
    }
};

// Q_OBJECT is used in a .cpp file, so the moc output has to be included here, after the class is
// complete.
QTEST_MAIN(ViewDownloadTest)
#include "ViewDownloadTest.moc"
