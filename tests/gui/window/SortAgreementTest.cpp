/*
 * Checks that the window's table and the vellumctl program list contents in the same order, by
 * comparing lists of content ids as text. Each test fills a fresh library, builds a window on it,
 * selects the path {0}, switches to the list tab and refreshes, then sorts through simulated
 * clicks on the column headings. The expected order comes from running vellumctl as a separate
 * program, or from the ids noted while the contents were added. The contents have to be added
 * before the window is built and refreshed.
 */
#include <QHeaderView>
#include <QTableView>
#include <QtTest>
#include <sstream>

#include "tests/gui/support/DemoLibrary.h"
#include "tests/gui/support/LibraryFixture.h"
#include "window/ContentsRowModel.h"
#include "window/LabelManager.h"
#include "window/MyTableViewController.h"
#include "window/MyWindowController.h"
#include "tests/support/RunProgram.h"
#include "tests/gui/window/WindowTests.h"

namespace {

// Reads the ids from the model in row order, so the result follows the latest heading click
// without depending on what is painted.
QStringList listedIds(const MyWindowController& window)
{
    const ContentsRowModel* model = window.tableviewController()->contentsInfoList();
    QStringList ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids << QString::number(model->idAt(row));
    return ids;
}

// Each printed line counts as one content, and its id is the text before the first tab. A line
// without a tab is taken whole.
QStringList vellumctlIds(const std::vector<std::string>& options)
{
    std::vector<std::string> args{BuiltProgram("vellumctl"), "list"};
    args.insert(args.end(), options.begin(), options.end());
    const ProgramResult listed = RunProgram(args);
    // A failing run only logs the program's error text, and its output is still parsed. The
    // caller's comparison is what has to notice the difference.
    if (listed.exitCode != 0)
        qWarning("vellumctl: %s", listed.err.c_str());
    QStringList ids;
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);)
        ids << QString::fromStdString(line.substr(0, line.find('\t')));
    return ids;
}

// The click lands in the middle of the section, away from the edges where a press would start a
// resize. It goes to the header's viewport, the widget whose coordinates sectionViewportPosition()
// uses.
void clickHeading(QTableView* table, int column)
{
    QHeaderView* header = table->horizontalHeader();
    const QPoint inside(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, inside);
}

} // namespace

// The window and vellumctl sort by the library core's one rule: a first click on a heading is
// `--sort FIELD`, a second one adds `--reverse`; contents never opened come last both ways and
// equal keys keep the newest download first.
class SortAgreementTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a table column with the name vellumctl takes after --sort, so the two must be
    // changed together when columns move.
    void theWindowAndVellumctlSortAlike_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("field");
        QTest::newRow("title") << 2 << "title";
        QTest::newRow("author") << 3 << "author";
        QTest::newRow("distributor") << 4 << "distributor";
        QTest::newRow("downloaded") << 5 << "downloaded";
        QTest::newRow("last opened") << 6 << "last-opened";
    }
    void theWindowAndVellumctlSortAlike()
    {
        QFETCH(int, column);
        QFETCH(QString, field);
        LibraryFixture library;
        // Two downloads share a second, two contents were never opened (one the newest, one the
        // oldest download), two share a distributor and an opening time.
        const DemoLibrary::Content contents[] = {
            {.title = "Alpha",
             .author = "Émile",
             .distributor = "Ocean",
             .downloadDate = "2026-01-01 00:00:00",
             .lastOpened = ""},
            {.title = "bravo",
             .author = "anne",
             .distributor = "Ocean",
             .downloadDate = "2026-01-02 00:00:00",
             .lastOpened = "2026-03-01 00:00:00"},
            {.title = "Charlie",
             .author = "Zed",
             .distributor = "",
             .downloadDate = "2026-01-02 00:00:00",
             .lastOpened = "2026-02-01 00:00:00"},
            {.title = "Delta",
             .author = "",
             .distributor = "Winter",
             .downloadDate = "2026-01-03 00:00:00",
             .lastOpened = "2026-03-01 00:00:00"},
            {.title = "Echo",
             .author = "Bob",
             .distributor = "alpha",
             .downloadDate = "2026-01-04 00:00:00",
             .lastOpened = ""},
        };
        for (DemoLibrary::Content content : contents) {
            // The loop works on a copy, so the thumbnail size can be cleared while the table of
            // contents stays const.
            content.thumbnailSize = {};
            DemoLibrary::addContent(content);
        }

        MyWindowController window;
        window.showWindow();
        window.labelManager()->SetSelectedIndexPath({0});
        window.selectListTabAction();
        window.UpdateAllView();
        QTableView* table = window.tableviewController()->tableView();
        // With no click and no option, both sides must already agree on their default order.
        QCOMPARE(listedIds(window), vellumctlIds({}));
        // A first click on the heading: the list must not be sorted by that field already.
        clickHeading(table, column == 2 ? 3 : 2);
        // Another heading was clicked just before, so this counts as a first click: for column 5
        // the clicks are 2, then 5, and for column 2 they are 3, then 2.
        clickHeading(table, column);
        const QStringList firstClick = listedIds(window);
        // Two empty lists would compare equal, so the count is checked before the order.
        QCOMPARE(firstClick.size(), 5);
        QCOMPARE(firstClick, vellumctlIds({"--sort", field.toStdString()}));
        clickHeading(table, column);
        QCOMPARE(listedIds(window), vellumctlIds({"--sort", field.toStdString(), "--reverse"}));
    }

    // The rule itself, on the window's side: never opened last in both directions.
    void neverOpenedComesLastBothWays()
    {
        LibraryFixture library;
        const std::int32_t never =
            DemoLibrary::addContent({.downloadDate = "2026-01-01 00:00:00", .thumbnailSize = {}, .lastOpened = ""});
        const std::int32_t early = DemoLibrary::addContent(
            {.downloadDate = "2026-01-02 00:00:00", .thumbnailSize = {}, .lastOpened = "2026-02-01 00:00:00"});
        const std::int32_t late = DemoLibrary::addContent(
            {.downloadDate = "2026-01-03 00:00:00", .thumbnailSize = {}, .lastOpened = "2026-03-01 00:00:00"});
        MyWindowController window;
        window.showWindow();
        window.labelManager()->SetSelectedIndexPath({0});
        window.selectListTabAction();
        window.UpdateAllView();
        QTableView* table = window.tableviewController()->tableView();
        // Sorting by column 2 first makes the next click on column 6 a first click on that
        // heading.
        clickHeading(table, 2);
        const auto ids = [](std::initializer_list<std::int32_t> list) {
            QStringList texts;
            for (std::int32_t id : list)
                texts << QString::number(id);
            return texts;
        };
        clickHeading(table, 6);
        // The first click puts the latest opening on top: March, February, then the content
        // without one.
        QCOMPARE(listedIds(window), ids({late, early, never}));
        clickHeading(table, 6);
        // Simply turning the first result round would give never, early, late. Only the opened
        // contents may change places.
        QCOMPARE(listedIds(window), ids({early, late, never}));
    }
};

// Widgets need a QApplication and none is created here, so one must exist before the call. The
// result is nonzero when a test failed.
int runSortAgreementTest(int argc, char** argv)
{
    SortAgreementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SortAgreementTest.moc"
