/*
 * Checks which pages the built-in display shows together when it lays them out singly or in pairs,
 * in either reading direction. Each test opens a generated PDF in a Viewer, and choose picks the
 * layout through the menu items, so menu and view are exercised together. Expected spreads are
 * lists of page indexes counted from 0, in the order the pages stand from left to right. Later
 * tests leave and reopen contents to see a layout kept under its content's ID, or write the
 * position file by hand before opening.
 */
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPdfDocument>
#include <QtTest>
#include <optional>

#include "tests/gui/viewer/ViewerFixture.h"
#include "viewer/PageSpread.h"
#include "viewer/ReadingPositions.h"
#include "viewer/SpreadMenu.h"

// QTest's data tables hold typed values, so both types must be known to the meta-type system. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(PageSpread)
Q_DECLARE_METATYPE(std::optional<PageSpread>)

namespace {

// Serves both as the ID a content is opened with and as the key written into the position file;
// the two must match for a kept entry to be found.
const QString kBookId = "0123456789abcdef0123456789abcdef";

// The pages shown at each spread from the first to the last, paged with the key.
QList<QList<int>> pageThrough(VellumView& view, Qt::Key key)
{
    // The starting spread goes in before any key, so a document that cannot page still gives one
    // entry.
    QList<QList<int>> spreads{view.shownPages()};
    // The cap of 20 ends the loop should paging never report its end; the longest document paged
    // here has 5 pages.
    while (view.canGoToNextPage() && spreads.size() < 20) {
        QTest::keyClick(&view, key);
        spreads.append(view.shownPages());
    }
    return spreads;
}

void choose(Viewer& v, const PageSpread& spread)
{
    SpreadMenu& menu = *v.viewer().spreadMenu();
    (spread.mode == PageSpread::Mode::TwoPages ? menu.twoPagesItem() : menu.singlePageItem())->trigger();
    // The direction item is a toggle: triggered without this comparison, it would switch
    // right-to-left off when it is already on.
    if (menu.rightToLeftItem()->isChecked() != spread.rightToLeft)
        menu.rightToLeftItem()->trigger();
}

} // namespace

class ViewerSpreadTest : public QObject {
    Q_OBJECT
private slots:
    // The first page stands alone and pairs follow, so 5 pages give {0}, {1, 2}, {3, 4} and 4
    // pages leave index 3 alone. Right to left swaps the pages within a pair, not the order of the
    // spreads.
    void spreadsStandAsBooksPrintThem_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<PageSpread>("spread");
        QTest::addColumn<QList<QList<int>>>("expected");
        using Pages = QList<QList<int>>;
        QTest::newRow("single, 3 pages") << 3 << PageSpread::single() << Pages{{0}, {1}, {2}};
        QTest::newRow("two, odd count") << 5 << PageSpread::twoPages() << Pages{{0}, {1, 2}, {3, 4}};
        QTest::newRow("two, even count: the last alone") << 4 << PageSpread::twoPages() << Pages{{0}, {1, 2}, {3}};
        QTest::newRow("right to left, odd count") << 5 << PageSpread::twoPages(true) << Pages{{0}, {2, 1}, {4, 3}};
        QTest::newRow("right to left, even count") << 4 << PageSpread::twoPages(true) << Pages{{0}, {2, 1}, {3}};
        QTest::newRow("two, one page") << 1 << PageSpread::twoPages() << Pages{{0}};
    }
    void spreadsStandAsBooksPrintThem()
    {
        QFETCH(int, pages);
        QFETCH(PageSpread, spread);
        QFETCH(QList<QList<int>>, expected);
        Viewer v;
        v.window.window()->resize(1000, 700);
        v.window.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(v.window.window()));
        v.openBuiltIn(v.pdf("book.pdf", {.pages = pages}));
        VellumView& view = *v.vellumView();
        choose(v, spread);
        QCOMPARE(view.spread(), spread);
        QVERIFY(v.viewer().spreadMenu()->twoPagesItem()->isChecked() == (spread.mode == PageSpread::Mode::TwoPages));

        // Page Down goes by a spread; the arrow that turns pages is the reading direction's.
        QCOMPARE(pageThrough(view, Qt::Key_PageDown), expected);
        view.goToPage(0);
        QCOMPARE(pageThrough(view, spread.rightToLeft ? Qt::Key_Left : Qt::Key_Right), expected);
        // Back again by the toolbar's command, spread by spread.
        QList<QList<int>> back{view.shownPages()};
        // Walking back from the last spread, each one is put in front, so the list ends up in
        // reading order and can be compared with the same expectation.
        while (view.canGoToPreviousPage() && back.size() < 20) {
            v.viewer().goToPreviousPage();
            back.prepend(view.shownPages());
        }
        QCOMPARE(back, expected);

        // The two pages of a spread stand side by side, in the order given, both in sight.
        const QList<int> second = expected.value(expected.size() > 1 ? 1 : 0);
        // Asking for the higher index, 2 for the pair {1, 2}, shows that naming either page brings
        // up the whole pair. A one-page document falls back to its only spread.
        view.goToPage(*std::max_element(second.begin(), second.end())); // the spread that holds it
        const QList<int> shown = view.shownPages();
        QCOMPARE(shown, second);
        const QRectF page = QRectF(QPointF(), v.vellumView()->document()->pagePointSize(0));
        QRectF previous;
        for (int each : shown) {
            const QRectF at = view.viewportRect(page, each);
            // One pixel of slack on each side allows for rounding of the scaled page edges.
            QVERIFY(QRectF(view.viewport()->rect()).adjusted(-1, -1, 1, 1).contains(at));
            if (!previous.isNull())
                QCOMPARE(at.left(), previous.right());
            previous = at;
        }
    }

    // The two contents are opened in turn with different layouts, so a layout carried over from
    // the content shown before would be noticed.
    void theSpreadIsKeptPerContent()
    {
        Viewer v;
        const QString book = v.pdf("book.pdf", {.pages = 7});
        const QString other = v.pdf("other.pdf", {.pages = 7});
        v.openBuiltIn(book, "2", kBookId);
        choose(v, PageSpread::twoPages(true));
        v.vellumView()->goToPage(4);
        QCOMPARE(v.vellumView()->shownPages(), QList<int>({4, 3}));

        // Another content opens as it was left: never read, one page at a time.
        v.openBuiltIn(other, "2", "other");
        QCOMPARE(v.vellumView()->spread(), PageSpread::single());
        QVERIFY(v.viewer().spreadMenu()->singlePageItem()->isChecked());
        QVERIFY(!v.viewer().spreadMenu()->rightToLeftItem()->isChecked());
        choose(v, PageSpread::twoPages());

        v.openBuiltIn(book, "2", kBookId);
        QCOMPARE(v.vellumView()->spread(), PageSpread::twoPages(true));
        QCOMPARE(v.vellumView()->shownPages(), QList<int>({4, 3}));
        QVERIFY(v.viewer().spreadMenu()->twoPagesItem()->isChecked());
        QVERIFY(v.viewer().spreadMenu()->rightToLeftItem()->isChecked());
        v.openBuiltIn(other, "2", "other");
        QCOMPARE(v.vellumView()->spread(), PageSpread::twoPages());

        // Back in the library the items have nothing to act on.
        v.window.viewModeAction();
        QVERIFY(!v.viewer().spreadMenu()->twoPagesItem()->isEnabled());
    }

    // An empty optional means that no layout could be read from the entry; a missing "spread" and
    // an unknown one count alike.
    void keptSpreadsFromOlderOrDamagedFiles_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<std::optional<PageSpread>>("kept");
        QTest::newRow("older file, page and zoom only")
            << QByteArray(R"({"page": 3, "zoom": "fitWidth"})") << std::optional<PageSpread>();
        QTest::newRow("two pages") << QByteArray(R"({"page": 3, "spread": "two"})")
                                   << std::optional(PageSpread::twoPages());
        QTest::newRow("right to left") << QByteArray(R"({"page": 3, "spread": "two", "rightToLeft": true})")
                                       << std::optional(PageSpread::twoPages(true));
        QTest::newRow("an unknown layout")
            << QByteArray(R"({"page": 3, "spread": "three"})") << std::optional<PageSpread>();
    }
    void keptSpreadsFromOlderOrDamagedFiles()
    {
        QFETCH(QByteArray, entry);
        QFETCH(std::optional<PageSpread>, kept);
        Viewer v;
        const ReadingPositions positions = ReadingPositions::forLibrary();
        QFile file(positions.legacyFilePath()); // as an earlier version kept it
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"" + kBookId.toLatin1() + "\": " + entry + "}");
        // Closing writes the buffered bytes out before the positions are read from the file.
        file.close();
        QCOMPARE(positions.spreadOf(kBookId), kept);
        QCOMPARE(positions.pageOf(kBookId), std::optional(3));

        v.openBuiltIn(v.pdf("six.pdf", {.pages = 6}), "2", kBookId);
        QCOMPARE(v.vellumView()->spread(), kept.value_or(PageSpread::single()));
        // Six pages pair up as {0}, {1, 2}, {3, 4}, {5}, so index 3 is in sight alone or beside 4,
        // whichever layout was kept.
        QCOMPARE(v.vellumView()->shownPages().contains(3), true);
        // Kept again on leaving, the spread now written out.
        v.window.viewModeAction();
        QCOMPARE(positions.spreadOf(kBookId), std::optional(kept.value_or(PageSpread::single())));
    }
};

// The test class is declared in a .cpp file, so the .moc included below has to bring in its
// meta-object code.
QTEST_MAIN(ViewerSpreadTest)
#include "ViewerSpreadTest.moc"
