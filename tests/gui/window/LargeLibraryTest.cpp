#include <QListView>
#include <QMainWindow>
#include <QScrollBar>
#include <QtTest>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "window/ContentsCatalog.h"
#include "window/FileItemModel.h"
#include "window/FolderEntryWatch.h"
#include "window/LabelManager.h"
#include "tests/gui/support/LibraryFixture.h"
#include "window/MyImageBrowserViewController.h"
#include "window/MyWindowController.h"
#include "window/ThumbnailCache.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsTag.h"
#include "common/VellumUtilPath.h"
#include "tests/gui/window/WindowTests.h"

namespace {

double threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One frame of the GUI thread: its wall and CPU time.
struct Frame {
    double wallMs = 0;
    double cpuMs = 0;
};

template <typename Work>
Frame timed(Work work)
{
    QElapsedTimer wall;
    const double cpu = threadCpuMs();
    wall.start();
    work();
    return {static_cast<double>(wall.nsecsElapsed()) / 1e6, threadCpuMs() - cpu};
}

std::string contentsFolder()
{
    return *VellumUtil::GetDirPath(VellumUtil::ContentsDir);
}

} // namespace

class LargeLibraryTest : public QObject {
    Q_OBJECT
private slots:
    // The grid over 100,000 contents scrolls from end to end while thumbnails are composed: no
    // frame of the GUI thread waits on the database or an image, and the thumbnails kept stay
    // within their budget.
    void scrollingAHundredThousandContentsKeepsFramesShort()
    {
        LibraryFixture library;
        DemoLibrary::Generated generated;
        generated.count = 100000;
        generated.labelId = DemoLibrary::addLabel("Novels");
        generated.distinctFiles = false;
        DemoLibrary::addGeneratedContents(generated);

        MyWindowController window;
        window.labelManager()->SetSelectedIndexPath({0});
        window.UpdateAllView();
        window.window()->resize(1100, 800);
        window.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.window()));
        QListView* grid = window.imageBrowserViewController()->getThumbView();
        const auto* model = qobject_cast<const FileItemModel*>(grid->model());
        QVERIFY(model);
        QCOMPARE(model->rowCount(), 100000);
        QTRY_VERIFY_WITH_TIMEOUT(model->thumbnailsSettled(), 20000);

        // Jumps across the whole grid, then a run of small steps; after each, the thumbnails that
        // arrive meanwhile are drawn as they come.
        QScrollBar* bar = grid->verticalScrollBar();
        QVERIFY(bar->maximum() > 10000);
        std::vector<int> positions;
        for (int i = 0; i <= 20; ++i)
            positions.push_back(static_cast<int>(static_cast<qint64>(bar->maximum()) * ((i * 13) % 21) / 20));
        for (int i = 0; i < 20; ++i)
            positions.push_back(bar->maximum() / 2 + i * bar->singleStep() * 3);
        std::vector<Frame> frames;
        const auto paint = [&] { frames.push_back(timed([&] { grid->viewport()->repaint(); })); };
        for (int position : positions) {
            bar->setValue(position);
            paint();
            QElapsedTimer filling;
            filling.start();
            while (filling.elapsed() < 30) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                paint();
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(model->thumbnailsSettled(), 20000);

        // Frames are drawn in under 16 ms. This machine is shared (a thread may lose its core at
        // any moment, and a virtual core's lost time counts as CPU time too), so the slowest
        // twentieth of the frames is reported rather than held to it.
        std::vector<double> wall;
        std::vector<double> cpu;
        for (const Frame& frame : frames) {
            wall.push_back(frame.wallMs);
            cpu.push_back(frame.cpuMs);
        }
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        const auto percentile = [](const std::vector<double>& times, int p) { return times[times.size() * p / 100]; };
        qInfo("%zu frames: median %.2f ms, 95th percentile %.2f ms, slowest %.2f ms wall; 95th percentile %.2f ms, "
              "slowest %.2f ms CPU",
              frames.size(), percentile(wall, 50), percentile(wall, 95), wall.back(), percentile(cpu, 95), cpu.back());
        QVERIFY2(percentile(cpu, 95) < 16.0,
                 qPrintable(QStringLiteral("95th percentile %1 ms of CPU").arg(percentile(cpu, 95))));
        QVERIFY2(percentile(wall, 50) < 16.0, qPrintable(QStringLiteral("median %1 ms").arg(percentile(wall, 50))));

        // What is on screen has its thumbnail; what was scrolled past is not all kept.
        const QModelIndex shown = grid->indexAt(QPoint(20, 20));
        QVERIFY(shown.isValid());
        QVERIFY(!shown.data(Qt::DecorationRole).isNull());
        QVERIFY(model->thumbnailsKept() > 0);
        QVERIFY(model->thumbnailsKept() < 2000);
    }

    // The library is read again exactly when it changed; a label switch reuses the rows.
    void theContentsAreReadAgainOnlyAfterAChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("readAgain");
        QTest::addColumn<int>("shown");
        QTest::newRow("nothing") << "none" << false << 3;
        QTest::newRow("a description written") << "write" << true << 3;
        QTest::newRow("a content file removed") << "remove" << true << 2;
        QTest::newRow("a content file put back") << "restore" << true << 3;
        QTest::newRow("a description written, a file removed") << "write+remove" << true << 2;
    }
    void theContentsAreReadAgainOnlyAfterAChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, readAgain);
        QFETCH(int, shown);
        LibraryFixture library;
        const std::string novels = DemoLibrary::addLabel("Novels");
        DemoLibrary::addContent({.title = "A", .downloadDate = "2026-01-01 00:00:00", .labelId = novels});
        const std::int32_t b = DemoLibrary::addContent({.title = "B", .downloadDate = "2026-01-02 00:00:00"});
        DemoLibrary::addContent({.title = "C", .downloadDate = "2026-01-03 00:00:00"});
        const std::string path = VellumDBStartup::DefaultPaths().library;
        auto catalog = ContentsCatalog::current();
        const auto first = catalog->records();
        QCOMPARE(first->size(), 3u);
        const auto fileOf = [&](std::int32_t id) {
            for (const CatalogRecord& record : first->records)
                if (record.id == id)
                    return contentsFolder() + "/" + std::string(first->view(record.fileName));
            return std::string();
        };
        const std::string fileB = fileOf(b);
        const std::filesystem::path aside = fileB + ".aside";
        if (change == "restore")
            std::filesystem::rename(fileB, aside);
        // The folder changed just now: once its time stamp can tell the next change, the rows stay.
        std::shared_ptr<const ContentsSnapshot> before;
        QTRY_VERIFY_WITH_TIMEOUT((before = catalog->records()) == catalog->records(), 5000);

        if (change.startsWith("write")) {
            VellumDB_ContentsInfo infos(path);
            infos.OpenContents_DB();
            auto info = *infos.SelectDataByColumn("id", std::to_string(b));
            info.title = "B again";
            infos.UpdateData(info);
        }
        if (change.endsWith("remove")) {
            std::filesystem::remove(fileB);
        } else if (change == "restore") {
            std::filesystem::rename(aside, fileB);
        }
        const auto after = catalog->records();
        QCOMPARE(after != before, readAgain);
        QCOMPARE(static_cast<int>(ContentsCatalog::forLabels(*after, {LibraryFixture::all()}, true).size()), shown);
        QCOMPARE(ContentsCatalog::forLabels(*after, {QString::fromStdString(novels)}, true).size(), 1u);
        if (change.startsWith("write"))
            QVERIFY(std::any_of(after->records.begin(), after->records.end(),
                                [&](const CatalogRecord& r) { return after->view(r.title) == "B again"; }));
    }

    // The folder's notices count added, removed and renamed entries, not the database's journal.
    void folderNoticesCountEntriesButNotTheJournal()
    {
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        FolderEntryWatch watch(folder, {"contents-journal"});
        QVERIFY(watch.valid());
        QVERIFY(!watch.changed());
        const auto make = [&](const char* name) { std::ofstream(folder + "/" + name) << "x"; };
        make("contents-journal");
        std::filesystem::remove(folder + "/contents-journal");
        QVERIFY2(!watch.changed(), "the journal came and went");
        make("a.pdf");
        QVERIFY(watch.changed());
        QVERIFY(!watch.changed());
        std::filesystem::rename(folder + "/a.pdf", folder + "/b.pdf");
        QVERIFY(watch.changed());
        std::filesystem::remove(folder + "/b.pdf");
        QVERIFY(watch.changed());
        dir.remove();
        QVERIFY2(watch.changed(), "the folder itself went");
        QVERIFY(watch.changed());
        QVERIFY(!FolderEntryWatch(folder + "/missing", {}).valid());
    }

    // Thumbnails beyond the budget go, the least recently used first.
    void theThumbnailCacheDropsTheLeastRecentlyUsed()
    {
        ThumbnailCache cache(300);
        cache.insert(1, QIcon(), 100);
        cache.insert(2, QIcon(), 100);
        cache.insert(3, QIcon(), 100);
        QVERIFY(cache.find(1)); // now the most recently used
        cache.insert(4, QIcon(), 100);
        QVERIFY(!cache.find(2));
        QVERIFY(cache.find(1) && cache.find(3) && cache.find(4));
        QCOMPARE(cache.bytes(), qint64(300));
        cache.insert(3, QIcon(), 250); // replaced: what it held before no longer counts
        QCOMPARE(cache.size(), 1u);
        QVERIFY(cache.find(3));
        cache.insert(5, QIcon(), 1000); // alone over the budget, it still stays
        QCOMPARE(cache.size(), 1u);
        QVERIFY(cache.find(5));
    }
};

int runLargeLibraryTest(int argc, char** argv)
{
    LargeLibraryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LargeLibraryTest.moc"
