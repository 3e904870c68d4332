#include <QListView>
#include <QMainWindow>
#include <QScrollBar>
#include <QtTest>
#include <algorithm>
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

// An item drawn near the viewport's top left corner (the point itself may fall between cells).
QModelIndex firstShown(const QListView* grid)
{
    for (int y = 0; y < 300; y += 10)
        for (int x = 0; x < 300; x += 10)
            if (const QModelIndex index = grid->indexAt(QPoint(x, y)); index.isValid())
                return index;
    return {};
}

std::string contentsFolder()
{
    return *VellumUtil::GetDirPath(VellumUtil::ContentsDir);
}

} // namespace

class LargeLibraryTest : public QObject {
    Q_OBJECT
private slots:
    // The grid over 100,000 contents scrolls from end to end while thumbnails are composed: a
    // frame draws what is at hand and asks for the rest (nothing it draws waits on the database or
    // an image), the thumbnails arrive afterwards, and those kept stay within their budget. How
    // long a frame takes is measured by bench_window.
    void scrollingAHundredThousandContentsNeverWaitsForAThumbnail()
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

        // Jumps across the whole grid: each frame at a new place is drawn at once without the
        // thumbnails, which are composed meanwhile and drawn when they arrive through the event loop.
        QScrollBar* bar = grid->verticalScrollBar();
        QVERIFY(bar->maximum() > 10000);
        for (int i = 1; i <= 20; ++i) {
            const int position = static_cast<int>(static_cast<qint64>(bar->maximum()) * ((i * 13) % 21) / 20);
            if (position == bar->value())
                continue;
            bar->setValue(position);
            grid->viewport()->repaint();
            const QModelIndex shown = firstShown(grid);
            QVERIFY(shown.isValid());
            QVERIFY2(!model->thumbnailsSettled(), qPrintable(QStringLiteral("at %1 the frame waited").arg(position)));
            QVERIFY(shown.data(Qt::DecorationRole).isNull());
            if (i % 5 == 0) {
                QTRY_VERIFY_WITH_TIMEOUT(model->thumbnailsSettled(), 20000);
                QVERIFY(!firstShown(grid).data(Qt::DecorationRole).isNull());
            }
        }
        // A run of small steps, each drawn while the earlier steps' thumbnails are still coming.
        for (int i = 0; i < 20; ++i) {
            bar->setValue(bar->maximum() / 2 + i * bar->singleStep() * 3);
            grid->viewport()->repaint();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QTRY_VERIFY_WITH_TIMEOUT(model->thumbnailsSettled(), 20000);

        // What is on screen has its thumbnail; what was scrolled past is not all kept.
        const QModelIndex shown = firstShown(grid);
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
