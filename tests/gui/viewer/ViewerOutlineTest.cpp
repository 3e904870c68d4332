/*
 * Builds PDFs with hand-written outlines and checks how they are read, shown and followed. Item
 * records become raw PDF objects in withOutline(), the sample writer puts them into a file, and
 * the tests read that file through the window's outline panel or directly with DocumentOutline.
 * The objects refer to each other by number, so an item's number must match its place in the list.
 * Besides clicks, keys and the remembered panel state, the tests cover outlines that loop, are
 * very large or very deep, or point to no page.
 */
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPdfDocument>
#include <QTreeWidget>
#include <QtTest>
#include <string>
#include <vector>

#include "tests/gui/viewer/ViewerFixture.h"
#include "viewer/DocumentOutline.h"
#include "viewer/OutlinePanel.h"
#include "viewer/ViewerSettings.h"

namespace {

// An outline item as written: object `number`, going to `page`, linked to the others by number
// (0: no link).
struct Item {
    // Must be firstFreeObject(pages) + 1 + the item's index in the list, because the file numbers
    // the objects by position and not by this field.
    int number;
    std::string title;
    // Counts from 0; a negative value leaves the destination out.
    int page;
    // A parent of 0 stands for the top level and is written as a reference to the outline
    // dictionary.
    int parent = 0, first = 0, last = 0, next = 0, prev = 0;
};

std::string ref(int number)
{
    return std::to_string(number) + " 0 R";
}

// A `pages`-page sample whose outline holds the items; objects are numbered from
// SamplePdf::firstFreeObject(pages): the outline dictionary first, then the items in order.
SamplePdf::Options withOutline(int pages, const std::vector<Item>& items, int first, int last)
{
    SamplePdf::Options options{.pages = pages};
    const int outlines = SamplePdf::firstFreeObject(pages);
    options.catalogEntries = "/Outlines " + ref(outlines);
    options.extraObjects.push_back("<< /Type /Outlines /First " + ref(first) + " /Last " + ref(last) + " >>");
    for (const Item& item : items) {
        // The title goes between the parentheses as it is, so it must not hold a backslash or an
        // unbalanced parenthesis.
        std::string text = "<< /Title (" + item.title + ") /Parent " + ref(item.parent ? item.parent : outlines);
        if (item.page >= 0)
            text += " /Dest [" + ref(SamplePdf::pageObjectNumber(item.page)) + " /Fit]";
        for (const auto& [key, number] :
             {std::pair{"First", item.first}, {"Last", item.last}, {"Next", item.next}, {"Prev", item.prev}})
            if (number)
                text += std::string(" /") + key + " " + ref(number);
        // Each object ends in these three characters; the tests insert further keys at size() - 3,
        // just before them.
        options.extraObjects.push_back(text + " >>");
    }
    return options;
}

// A list of `count` entries, each going to page (i % pages); the first is object `from`.
std::vector<Item> flatList(int from, int count, int pages)
{
    std::vector<Item> items;
    // With from 10 and count 3, the objects are 10, 11 and 12: the middle one has next 12 and prev
    // 10, while the first has no prev and the last no next.
    for (int i = 0; i < count; ++i)
        items.push_back({from + i, "Entry " + std::to_string(i), i % pages, 0, 0, 0, i + 1 < count ? from + i + 1 : 0,
                         i > 0 ? from + i - 1 : 0});
    return items;
}

QStringList titles(const QTreeWidget& tree)
{
    // Lists the items from top to bottom, each parent before its children. Any item with a parent
    // gets the same two spaces, however deep it lies.
    QStringList out;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it)
        out << QString((*it)->parent() ? "  " : "") + (*it)->text(0);
    return out;
}

} // namespace

class ViewerOutlineTest : public QObject {
    Q_OBJECT
private slots:
    void clickingAnEntryGoesToItsPage()
    {
        Viewer v;
        // The first free number goes to the outline dictionary, so the items begin one later.
        const int base = SamplePdf::firstFreeObject(6) + 1;
        // Two chapters, the second with two sections; the first section names its page in a
        // GoTo action, as many producers write it.
        std::vector<Item> items = {{base, "Chapter One", 1, 0, 0, 0, base + 1},
                                   {base + 1, "Chapter Two", 3, 0, base + 2, base + 3, 0, base},
                                   {base + 2, "Section A", -1, base + 1, 0, 0, base + 3},
                                   {base + 3, "Section B", 5, base + 1, 0, 0, 0, base + 2}};
        // Only the chapters form the top-level list, base to base + 1; the sections hang from
        // Chapter Two through its own first and last links.
        SamplePdf::Options options = withOutline(6, items, base, base + 1);
        // Index 0 is the dictionary, so index 3 is the third item, Section A. Its page is -1, so
        // it has no /Dest and the action added here is its only target.
        options.extraObjects[3].insert(options.extraObjects[3].size() - 3, " /A << /S /GoTo /D [" +
                                                                               ref(SamplePdf::pageObjectNumber(4)) +
                                                                               " /XYZ 0 0 0] >>");
        v.window.window()->resize(900, 700);
        v.window.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(v.window.window()));
        v.window.viewerMode()->outlineItem()->trigger();
        v.openBuiltIn(v.pdf("chapters.pdf", options));

        OutlinePanel* panel = v.viewer().outlinePanel();
        QVERIFY(panel->isVisibleTo(v.window.window()));
        QTreeWidget* tree = panel->tree();
        // Rows under a collapsed parent have no valid rectangle, and the click on Section A needs
        // one.
        tree->expandAll();
        QCOMPARE(titles(*tree), (QStringList{"Chapter One", "Chapter Two", "  Section A", "  Section B"}));
        QVERIFY(!tree->accessibleName().isEmpty());
        // Clicks go to the tree's viewport because visualItemRect() uses its coordinates. A failed
        // check in here leaves only the lambda, not the test.
        const auto click = [&](QTreeWidgetItem* item) {
            const QRect rect = tree->visualItemRect(item);
            QVERIFY(rect.isValid());
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
        };
        click(tree->topLevelItem(1));
        QCOMPARE(v.vellumView()->currentPage(), 3);
        click(tree->topLevelItem(1)->child(0));
        // Reached through the GoTo action, whereas the chapters use a plain /Dest.
        QCOMPARE(v.vellumView()->currentPage(), 4);
        click(tree->topLevelItem(0));
        QCOMPARE(v.vellumView()->currentPage(), 1);
        // Enter on the entry with the keyboard's current item goes too.
        tree->setCurrentItem(tree->topLevelItem(1)->child(1));
        QTest::keyClick(tree, Qt::Key_Return);
        QCOMPARE(v.vellumView()->currentPage(), 5);
    }

    void thePanelIsOpenedWithF9AndRemembered()
    {
        Viewer v;
        v.window.showWindow();
        QVERIFY(QTest::qWaitForWindowActive(v.window.window()));
        QVERIFY(!ViewerSettings::OutlineShown());
        v.openBuiltIn(v.pdf("plain.pdf"));
        OutlinePanel* panel = v.viewer().outlinePanel();
        QVERIFY(!panel->isVisible());
        QAction* item = v.viewer().outlineItem();
        QVERIFY(v.window.viewMenu()->actions().contains(item));

        QTest::keyClick(v.window.window(), Qt::Key_F9);
        QVERIFY(panel->isVisible());
        QVERIFY(item->isChecked());
        QVERIFY(ViewerSettings::OutlineShown());
        QVERIFY(panel->emptyNote()->isVisible()); // the sample has no outline and says so
        QVERIFY(!panel->emptyNote()->text().isEmpty());

        // A window opened later shows the panel with its first content.
        {
            // A second window, made while the setting is on. It is never shown, so isVisibleTo()
            // is asked instead of isVisible(), which would be false.
            MyWindowController later;
            later.menuItemWithTag(MenuTag::kBuiltInDisplay)->trigger();
            later.OpenPDFContents("id", v.pdf("later.pdf"), "2");
            QVERIFY(later.viewerMode()->outlinePanel()->isVisibleTo(later.window()));
            QVERIFY(later.viewerMode()->outlineItem()->isChecked());
        }

        // Closing the panel has to be stored as well, not only opening it.
        QTest::keyClick(v.window.window(), Qt::Key_F9);
        QVERIFY(!panel->isVisible());
        QVERIFY(!ViewerSettings::OutlineShown());
    }

    void hostileOutlinesStayBounded_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("expectedEntries");
        QTest::addColumn<bool>("truncated");
        // Each of the three entries is expected once: stopping at an entry already read does not
        // count as truncation.
        QTest::newRow("a list that loops back") << "loop" << 3 << false;
        QTest::newRow("a child that is its own ancestor") << "ancestor" << 2 << false;
        QTest::newRow("10,000 entries") << "many" << DocumentOutline::kMaxEntries << true;
        // Each level holds one entry, so the depth limit is also the number of entries expected.
        QTest::newRow("10,000 levels deep") << "deep" << DocumentOutline::kMaxDepth << true;
        QTest::newRow("a destination naming no page") << "no page" << 1 << false;
    }
    void hostileOutlinesStayBounded()
    {
        QFETCH(QString, kind);
        QFETCH(int, expectedEntries);
        QFETCH(bool, truncated);
        Viewer v;
        const int pages = 3;
        const int base = SamplePdf::firstFreeObject(pages) + 1;
        std::vector<Item> items;
        int last = base;
        if (kind == "loop") {
            items = flatList(base, 3, pages);
            // The last item has no next link in flatList(); this one closes the circle.
            items[2].next = base; // back to the first
            last = base + 2;
        } else if (kind == "ancestor") {
            // The child names its own parent as its first and last child, so following the links
            // down would never end.
            items = {{base, "Parent", 0, 0, base + 1, base + 1}, {base + 1, "Child", 1, base, base, base}};
        } else if (kind == "many") {
            items = flatList(base, 10000, pages);
            last = base + 9999;
        } else if (kind == "deep") {
            // Level i is the only child of level i - 1, so first and last are the same number.
            // `last` stays at base, as the top level has a single item.
            for (int i = 0; i < 10000; ++i)
                items.push_back({base + i, "Level " + std::to_string(i), i % pages, i ? base + i - 1 : 0,
                                 i + 1 < 10000 ? base + i + 1 : 0, i + 1 < 10000 ? base + i + 1 : 0});
        } else {
            items = {{base, "Nowhere", -1}};
        }
        SamplePdf::Options options = withOutline(pages, items, base, last);
        // Index 1 is the only item, made without a destination above; it now gets one that refers
        // to an object which is no page.
        if (kind == "no page")
            options.extraObjects[1].insert(options.extraObjects[1].size() - 3, " /Dest [999 0 R /Fit]");
        const QString path = v.pdf("hostile.pdf", options);

        // Read without the window first, so a wrong count points to the reader and not to the
        // panel.
        const DocumentOutline outline = DocumentOutline::readFile(path);
        QCOMPARE(int(outline.entries().size()), expectedEntries);
        QCOMPARE(outline.isTruncated(), truncated);
        // Depth counts from 0, so kMaxDepth levels have the depths 0 to kMaxDepth - 1.
        for (const DocumentOutline::Entry& entry : outline.entries())
            QVERIFY(entry.depth < DocumentOutline::kMaxDepth);
        // The entry is kept with its title although it leads nowhere, and -1 stands for no page.
        if (kind == "no page")
            QCOMPARE(outline.entries().front().page, -1);

        // The window shows the same bounded outline, and the document still reads.
        v.window.viewerMode()->outlineItem()->trigger();
        v.openBuiltIn(path);
        QCOMPARE(v.viewer().outlinePanel()->tree()->topLevelItemCount() > 0, true);
        QCOMPARE(v.viewer().vellumViewController()->document()->pageCount(), pages);
    }
};

QTEST_MAIN(ViewerOutlineTest)
#include "ViewerOutlineTest.moc"
#include "window/MenuTag.h"
