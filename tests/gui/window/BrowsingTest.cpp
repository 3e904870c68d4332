/*
 * Drives the library window with simulated keys, clicks and label changes, then compares what its
 * grid, list, status label and details pane show. The window tests fill a demo library, open a
 * window on it through shownWindow, act on it, and read the titles back with gridTitles and
 * listTitles, so order counts as much as membership. The library is declared before the window, so
 * it outlives it. After a label switch or an outside change to the database, UpdateAllView has to
 * run before the titles are read.
 */
#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <memory>

#include "window/ContentsArrangement.h"
#include "window/ContentsDetailsPane.h"
#include "window/ContentsSearchField.h"
#include "window/ContentsStatusText.h"
#include "window/FileItem.h"
#include "window/LabelManager.h"
#include "tests/gui/support/LibraryFixture.h"
#include "window/MyImageBrowserViewController.h"
#include "window/MyTableViewController.h"
#include "window/MyWindowController.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsTag.h"
#include "tests/gui/support/WhenModalAppears.h"
#include "tests/gui/window/WindowTests.h"

namespace {

// Three contents, downloaded A, B, C in that order (so shown C, B, A by default).
struct ReadersLibrary {
    // Must stay the first member: members are initialised in declaration order, and the addContent
    // calls below pass no library, so they rely on the one this fixture sets up.
    LibraryFixture library;
    // The oldest download but the most recently opened, so the two dates sort in opposite ways:
    // newest download first is C, B, A, latest opened first is A, B, C.
    std::int32_t a = DemoLibrary::addContent({.title = "The Silent Sea",
                                              .author = "Émile Zola",
                                              .distributor = "Ocean Books",
                                              .downloadDate = "2026-01-01 00:00:00",
                                              .keywords = "maritime",
                                              .lastOpened = "2026-03-01 00:00:00"});
    std::int32_t b = DemoLibrary::addContent({.title = "Silent Night",
                                              .author = "Ana Lima",
                                              .distributor = "Winter Press",
                                              .downloadDate = "2026-01-02 00:00:00",
                                              .lastOpened = "2026-02-01 00:00:00"});
    std::int32_t c = DemoLibrary::addContent({.title = "Comics Weekly",
                                              .author = "Zoë Kim",
                                              .distributor = "Ocean Books",
                                              .downloadDate = "2026-01-03 00:00:00",
                                              .lastOpened = "2026-01-15 00:00:00"});
};

QStringList gridTitles(const MyWindowController& window)
{
    QStringList titles;
    for (const FileItem& item : window.imageBrowserViewController()->FileItems())
        titles << item.titleName;
    return titles;
}

QStringList listTitles(const MyWindowController& window)
{
    // Goes through the table's model, so the rows come as the table shows them. Column 2 holds the
    // title, the column the heading test clicks for its title row.
    const QAbstractItemModel* model = window.tableviewController()->tableView()->model();
    QStringList titles;
    for (int row = 0; row < model->rowCount(); ++row)
        titles << model->index(row, 2).data().toString();
    return titles;
}

// A window shown and active, on All contents.
std::unique_ptr<MyWindowController> shownWindow()
{
    auto window = std::make_unique<MyWindowController>();
    window->showWindow();
    // Focus and window shortcuts need an active window, and several tests depend on them. If
    // activation never comes, the warning below helps to explain later failures, but the test
    // still runs.
    QApplication::setActiveWindow(window->window());
    if (!QTest::qWaitForWindowActive(window->window()))
        qWarning("the window did not become active");
    // Selecting a label and refreshing the views are separate steps, so the two calls go together.
    // Path 0 is All contents; path 1, used further down, is the trash box.
    window->labelManager()->SetSelectedIndexPath({0});
    window->UpdateAllView();
    return window;
}

// Types the text key by key; letters without a key of their own arrive as input-method text does.
void type(QLineEdit* field, const QString& text)
{
    // Typing "ZOË" sends Z and O as key presses; Ë has code 203, which is past ASCII, and is
    // inserted at the cursor. The text still grows letter by letter.
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(field, c.toLatin1());
        else
            field->insert(c);
    }
}

void clickHeading(QTableView* table, int column)
{
    // The middle of the section in viewport coordinates: a column that starts at 100 and is 80
    // wide is clicked at x 140, well away from the borders, where a press can start a resize.
    QHeaderView* header = table->horizontalHeader();
    const QPoint inside(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, inside);
}

// Changes LANGUAGE for one scope. The destructor puts the old value back even when a failed
// QCOMPARE returns from the test early.
class ScopedLanguage {
public:
    explicit ScopedLanguage(const char* language) : m_old(qgetenv("LANGUAGE")) { qputenv("LANGUAGE", language); }
    ~ScopedLanguage() { qputenv("LANGUAGE", m_old); }

private:
    QByteArray m_old;
};

} // namespace

class BrowsingTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before each data row, so no test
    // inherits the language of the one before.
    void init()
    {
        // English texts unless a test asks for another language.
        qputenv("LANGUAGE", "en");
    }

    void searchFiltersWhatBothViewsShow_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("title word") << "silent" << QStringList{"Silent Night", "The Silent Sea"};
        QTest::newRow("author with an accent typed without") << "emile" << QStringList{"The Silent Sea"};
        QTest::newRow("accent typed, other case") << "ZOË" << QStringList{"Comics Weekly"};
        // "ocean" alone fits A and C through the distributor, "zola" fits only A through the
        // author: words may match in different fields, but of the same content.
        QTest::newRow("two words in two fields") << "ocean zola" << QStringList{"The Silent Sea"};
        // A has "silent" and "zola" but no "night"; B has "silent" and "night" but no "zola".
        // Nothing holds the three together.
        QTest::newRow("every word must match") << "silent zola night" << QStringList{};
        QTest::newRow("keywords") << "Maritime" << QStringList{"The Silent Sea"};
        QTest::newRow("full-width letters") << "ｓｉｌｅｎｔ" << QStringList{"Silent Night", "The Silent Sea"};
        QTest::newRow("no match") << "xyz" << QStringList{};
        QTest::newRow("only spaces") << "   " << QStringList{"Comics Weekly", "Silent Night", "The Silent Sea"};
    }
    void searchFiltersWhatBothViewsShow()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        ReadersLibrary lib;
        auto window = shownWindow();
        type(window->searchField(), typed);
        QCOMPARE(gridTitles(*window), shown);
        // Works because every row with a real search word finds fewer than three contents. The row
        // of spaces finds three and so expects the text without "of 3".
        const bool filtered = shown.size() != 3;
        // The grid selects its first content, hence one selected unless nothing is shown. For
        // "emile" the call is text(1, 3, true, 1).
        QCOMPARE(window->statusLabel()->text(),
                 ContentsStatusText::text(static_cast<int>(shown.size()), 3, filtered, shown.isEmpty() ? 0 : 1));
        window->selectListTabAction();
        QCOMPARE(listTitles(*window), shown);
        // A label switch keeps the search.
        window->labelManager()->SetSelectedIndexPath({1});
        window->UpdateAllView();
        window->labelManager()->SetSelectedIndexPath({0});
        window->UpdateAllView();
        QCOMPARE(listTitles(*window), shown);
    }

    // Another program renames a content while the window is open: the search and the title order
    // follow the new title, never the one folded before.
    void searchAndSortFollowARenamedContent()
    {
        ReadersLibrary lib;
        auto window = shownWindow();
        type(window->searchField(), "silent");
        QCOMPARE(gridTitles(*window), QStringList({"Silent Night", "The Silent Sea"}));
        {
            VellumDB_ContentsInfo infos(VellumDBStartup::DefaultPaths().library);
            infos.OpenContents_DB();
            std::vector<VellumDB_contentsinfotable> rows;
            infos.GetAllData(rows);
            for (auto& row : rows) {
                if (row.id == lib.b) {
                    // The new title loses "silent" and gains an accented letter, so the old search
                    // has to drop the content and "abaco" has to find it.
                    row.title = "Ábaco Nights";
                    infos.UpdateData(row);
                }
            }
        }
        window->UpdateAllView();
        QCOMPARE(gridTitles(*window), QStringList{"The Silent Sea"});
        window->searchField()->setText("abaco");
        QCOMPARE(gridTitles(*window), QStringList{"Ábaco Nights"});
        window->searchField()->clear();
        // The false asks for ascending order here. With Á folded to A the renamed content comes
        // first; compared by character code, Á (193) would come after T (84) and put it last.
        window->arrangement()->setSortOrder({ContentsSortOrder::Field::Title, false});
        QCOMPARE(gridTitles(*window), QStringList({"Ábaco Nights", "Comics Weekly", "The Silent Sea"}));
        // The order outlives its window, as the heading test shows, so the default is put back
        // before this one goes.
        window->arrangement()->setSortOrder({});
    }

    void escapeClearsAndCtrlFFocusesTheSearch()
    {
        ReadersLibrary lib;
        auto window = shownWindow();
        window->imageBrowserViewController()->getThumbView()->setFocus();
        QTest::keyClick(window->window(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(window->searchField()->hasFocus());
        QTest::keyClicks(window->searchField(), "night");
        QCOMPARE(gridTitles(*window), QStringList{"Silent Night"});
        QCOMPARE(window->statusLabel()->text(), QStringLiteral("1 of 3 contents, 1 selected"));
        QTest::keyClick(window->searchField(), Qt::Key_Escape);
        QCOMPARE(window->searchField()->text(), QString());
        QCOMPARE(gridTitles(*window), QStringList({"Comics Weekly", "Silent Night", "The Silent Sea"}));
        QCOMPARE(window->statusLabel()->text(), QStringLiteral("3 contents, 1 selected"));
        QVERIFY(!window->searchField()->placeholderText().isEmpty());
        QCOMPARE(window->searchField()->placeholderText(), QStringLiteral("Search"));
    }

    void theFilteredSetIsOpenedAndTrashedLikeTheShownSet()
    {
        ReadersLibrary lib;
        auto window = shownWindow();
        // "ocean" matches the distributor of A and C and hides B, which must then survive both the
        // select-all and the Delete.
        QTest::keyClicks(window->searchField(), "ocean");
        QListView* grid = window->imageBrowserViewController()->getThumbView();
        QCOMPARE(gridTitles(*window), QStringList({"Comics Weekly", "The Silent Sea"}));
        grid->setFocus();
        grid->selectAll();
        QCOMPARE(window->selectedContentIds(), QStringList({QString::number(lib.c), QString::number(lib.a)}));
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(gridTitles(*window), QStringList());
        window->searchField()->clear();
        QCOMPARE(gridTitles(*window), QStringList{"Silent Night"});
        window->labelManager()->SetSelectedIndexPath({1});
        window->UpdateAllView();
        QCOMPARE(gridTitles(*window), QStringList({"Comics Weekly", "The Silent Sea"}));

        // Enter opens the first selected content of the filtered list.
        window->labelManager()->SetSelectedIndexPath({0});
        window->selectListTabAction();
        window->UpdateAllView();
        QTest::keyClicks(window->searchField(), "night");
        QTableView* table = window->tableviewController()->tableView();
        table->setFocus();
        table->selectRow(0);
        QSignalSpy opened(window->tableviewController(), &MyTableViewController::contentsOpened);
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toInt(), lib.b);
    }

    void shiftDeleteEmptiesOnlyTheTrashBoxThroughItsConfirmation()
    {
        ReadersLibrary lib;
        DemoLibrary::addContent({.title = "Old", .labelId = "_TRASH_BOX", .recycle = 1});
        auto window = shownWindow();
        QListView* grid = window->imageBrowserViewController()->getThumbView();
        bool asked = false;
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ShiftModifier); // not in the trash box: nothing
        window->labelManager()->SetSelectedIndexPath({1});
        window->UpdateAllView();
        QCOMPARE(gridTitles(*window), QStringList{"Old"});
        // Has to be in place before the key press: a modal dialog can hold keyClick until it
        // closes, so nothing after that call could answer it.
        whenModalAppears([&](QWidget* modal) {
            asked = true;
            QTest::mouseClick(modal->findChild<QPushButton*>("buttonCancel"), Qt::LeftButton);
        });
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ShiftModifier);
        // Without this check the test would also pass if no dialog had come up, since the content
        // would then be there as well.
        QVERIFY(asked);
        QCOMPARE(gridTitles(*window), QStringList{"Old"}); // cancelled: still there
        // Delete in the trash box moves nothing.
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(gridTitles(*window), QStringList{"Old"});
    }

    void viewKeysSwitchAndMove()
    {
        ReadersLibrary lib;
        auto window = shownWindow();
        QTest::keyClick(window->window(), Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(window->currentListviewMenuItemTag(), MenuTag::kList);
        QTableView* table = window->tableviewController()->tableView();
        table->setFocus();
        table->setCurrentIndex(table->model()->index(0, 2));
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(table->currentIndex().row(), 1);
        QTest::keyClick(table, Qt::Key_End);
        QCOMPARE(table->currentIndex().row(), 2);
        QTest::keyClick(table, Qt::Key_Home);
        QCOMPARE(table->currentIndex().row(), 0);
        QTest::keyClick(table, Qt::Key_PageDown);
        // Only a row further down is asked for, because how far a page reaches depends on the
        // height of the viewport.
        QVERIFY(table->currentIndex().row() > 0);
        QTest::keyClick(table, Qt::Key_PageUp);
        QCOMPARE(table->currentIndex().row(), 0);

        QTest::keyClick(window->window(), Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(window->currentListviewMenuItemTag(), MenuTag::kThumbnails);
        QListView* grid = window->imageBrowserViewController()->getThumbView();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(grid->currentIndex().row(), 1);
        QTest::keyClick(grid, Qt::Key_End);
        QCOMPARE(grid->currentIndex().row(), 2);
        QTest::keyClick(grid, Qt::Key_Home);
        QCOMPARE(grid->currentIndex().row(), 0);
    }

    void headingsSortBothWaysAndTheOrderIsKept_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("firstClick");
        QTest::addColumn<QStringList>("secondClick");
        const QString A = "The Silent Sea", B = "Silent Night", C = "Comics Weekly";
        QTest::newRow("title") << 2 << QStringList{C, B, A} << QStringList{A, B, C};
        // Folded, the authors run Ana Lima, Émile Zola, Zoë Kim. By character code É (201) would
        // come after Z (90) and put A last.
        QTest::newRow("author, accents folded") << 3 << QStringList{B, A, C} << QStringList{C, A, B};
        // A and C tie on Ocean Books and stay newest first both ways. A plain reversal of C, A, B
        // would be B, A, C; the expected B, C, A shows that only the heading's order turns round.
        QTest::newRow("distributor, ties newest first") << 4 << QStringList{C, A, B} << QStringList{B, C, A};
        // Newest first is already the default, so the first click has to give oldest first to have
        // any effect.
        QTest::newRow("downloaded: the default reversed") << 5 << QStringList{A, B, C} << QStringList{C, B, A};
        QTest::newRow("last opened, latest first") << 6 << QStringList{A, B, C} << QStringList{C, B, A};
    }
    void headingsSortBothWaysAndTheOrderIsKept()
    {
        QFETCH(int, column);
        QFETCH(QStringList, firstClick);
        QFETCH(QStringList, secondClick);
        ReadersLibrary lib;
        {
            // The block destroys this window before the next is made, while the library stays, so
            // the second window can know the order only from what was stored.
            auto window = shownWindow();
            QCOMPARE(gridTitles(*window), QStringList({"Comics Weekly", "Silent Night", "The Silent Sea"}));
            window->selectListTabAction();
            QTableView* table = window->tableviewController()->tableView();
            clickHeading(table, column);
            QCOMPARE(listTitles(*window), firstClick);
            QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), column);
            clickHeading(table, column);
            QCOMPARE(listTitles(*window), secondClick);
            clickHeading(table, 0); // an icon column does not sort
            QCOMPARE(listTitles(*window), secondClick);
            // Checked apart from the rows, because a header can move its sort indicator to the
            // clicked section even when the data is not sorted.
            QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), column);
            window->selectThumbTabAction();
            QCOMPARE(gridTitles(*window), secondClick);
        }
        // After a restart.
        auto window = shownWindow();
        QCOMPARE(gridTitles(*window), secondClick);
        window->selectListTabAction();
        QCOMPARE(listTitles(*window), secondClick);
        QCOMPARE(window->tableviewController()->tableView()->horizontalHeader()->sortIndicatorSection(), column);
    }

    void theDetailsPaneShowsTheSelection()
    {
        ReadersLibrary lib;
        const std::string novels = DemoLibrary::addLabel("Novels");
        // The newest date puts this content first in the grid, and the tags in its title show
        // whether the pane treats titles as plain text.
        const std::int32_t sold = DemoLibrary::addContent({.title = "<b>Sold</b>",
                                                           .author = "Kai",
                                                           .distributor = "Shop",
                                                           .downloadDate = "2026-01-04 00:00:00",
                                                           .labelId = novels,
                                                           .sales = true});
        auto window = shownWindow();
        QVERIFY(!window->detailsPaneAction()->isChecked());
        QVERIFY(!window->detailsPane()->isVisible());
        window->detailsPaneAction()->trigger();
        QVERIFY(window->detailsPane()->isVisible());
        ContentsDetailsPane* pane = window->detailsPane();
        // The grid selects its first content: the newest, the sold one.
        QCOMPARE(pane->shownContent(), std::optional<std::int32_t>(sold));
        QCOMPARE(pane->field("title"), QStringLiteral("<b>Sold</b>"));
        QCOMPARE(pane->field("author"), QStringLiteral("Kai"));
        QCOMPARE(pane->field("distributor"), QStringLiteral("Shop"));
        QCOMPARE(pane->field("label"), QStringLiteral("Novels"));
        QVERIFY(!pane->field("size").isEmpty());
        QVERIFY(pane->field("downloaded").contains("2026"));
        QVERIFY(pane->hasCover());
        // The expected site is looked up in the library, not written here, and is empty when the
        // content has no record or no title.
        const auto sites = LabelManager::GetAllSalesInfo(QString::number(sold));
        QCOMPARE(pane->field("storesites"),
                 sites.empty() ? QString() : QString::fromStdString(sites.front().sales_title.value_or("")));

        QListView* grid = window->imageBrowserViewController()->getThumbView();
        // Newest first the rows are the sold content, C, B and A, so row 3 is A. ClearAndSelect
        // drops the earlier selection, leaving a single content to show.
        grid->selectionModel()->select(grid->model()->index(3, 0), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(pane->shownContent(), std::optional<std::int32_t>(lib.a));
        QCOMPARE(pane->field("author"), QStringLiteral("Émile Zola"));
        QCOMPARE(pane->field("label"), LibraryFixture::unlabeled());
        QCOMPARE(pane->field("storesites"), QString());
        grid->clearSelection();
        QCOMPARE(pane->shownContent(), std::nullopt);
        QCOMPARE(pane->field("title"), QString());
        window->detailsPaneAction()->trigger();
        QVERIFY(!window->detailsPane()->isVisible());
    }

    void statusTexts_data()
    {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << QByteArray("en") << 6 << 6 << false << 1 << "6 contents, 1 selected";
        // Zero selected drops the second part, and a total of one takes the singular.
        QTest::newRow("en one, none selected") << QByteArray("en") << 1 << 1 << false << 0 << "1 content";
        QTest::newRow("en empty") << QByteArray("en") << 0 << 0 << false << 0 << "0 contents";
        QTest::newRow("en filtered") << QByteArray("en") << 3 << 6 << true << 0 << "3 of 6 contents";
        QTest::newRow("en filtered, two selected")
            << QByteArray("en") << 3 << 6 << true << 2 << "3 of 6 contents, 2 selected";
        // The noun follows the total, not the number shown: 0 of 1 stays singular.
        QTest::newRow("en filtered of one") << QByteArray("en") << 0 << 1 << true << 0 << "0 of 1 content";
        QTest::newRow("ja") << QByteArray("ja") << 6 << 6 << false << 1 << "6 件のコンテンツ、1 件を選択";
        // Japanese names the total first, 6 and then 3, the reverse of the English order, so each
        // language has to place the numbers itself.
        QTest::newRow("ja filtered") << QByteArray("ja") << 3 << 6 << true << 0 << "6 件中 3 件のコンテンツ";
    }
    void statusTexts()
    {
        QFETCH(QByteArray, language);
        QFETCH(int, shown);
        QFETCH(int, total);
        QFETCH(bool, filtered);
        QFETCH(int, selected);
        QFETCH(QString, text);
        LibraryFixture library;
        // Overrides the English set by init for this row. As rows in both languages run in one
        // process, the text has to follow the variable at the time of the call.
        ScopedLanguage scoped(language.constData());
        QCOMPARE(ContentsStatusText::text(shown, total, filtered, selected), text);
    }
};

// Creates no application object, so the caller must have made a QApplication before the tests
// create widgets. The result is qExec's, zero when no test failed.
int runBrowsingTest(int argc, char** argv)
{
    BrowsingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "BrowsingTest.moc"
#include "window/MenuTag.h"
