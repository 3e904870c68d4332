/*
 * Opens the main window on a demo library and checks that the buy item on its toolbar is visible
 * just when the selected content has sales sites. Of the three contents, two have sites and the
 * one between them has none, so moving the selection switches the item off and on. The test goes
 * through the grid first and the list second, and in both it runs the buy command to see which
 * content the modal site list opens for.
 */
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>
#include <QWidgetAction>
#include <QtTest>

#include "tests/gui/support/LibraryFixture.h"
#include "window/MyImageBrowserViewController.h"
#include "window/MyTableViewController.h"
#include "window/MyWindowController.h"
#include "tests/gui/store/StoreTests.h"
#include "platform/Toolbar.h"
#include "platform/ToolbarItem.h"

namespace {

// Asks the action and not a widget, as it is the action that is shown or hidden on the bar.
bool buyItemShown(const MyWindowController& window)
{
    return window.toolbar()->itemWithIdentifier("NSToolbarBuyItem")->action()->isVisible();
}

// Runs the buy command and answers what its modal store site list showed: the title and the
// site rows, "" when no list opened.
QString buyAndRead(MyWindowController& window)
{
    QString seen;
    // The click further down does not return while the modal dialog is open, so the code that
    // reads and closes the dialog has to be queued before it.
    QTimer::singleShot(0, &window, [&] {
        // The cast gives null when no modal widget is active or it is no dialog; the object name
        // rules out other dialogs.
        auto* store = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!store || store->objectName() != QStringLiteral("storesitelist"))
            return;
        seen = store->findChild<QLabel*>("_titleField")->text() + ": " +
               QString::number(store->findChild<QTreeView*>("_salesinfoOutlineView")->model()->rowCount());
        // Ends the modal run, which lets the click that opened the dialog return.
        QTest::mouseClick(store->findChild<QPushButton*>("_returnButton"), Qt::LeftButton);
    });
    // The toolbar item's view sends the command, as a click on the store image does.
    QWidget* view = window.toolbar()->itemWithIdentifier("NSToolbarBuyItem")->view();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    return seen;
}

int rowWithTitle(QTableView* table, const QString& title)
{
    // Column 2 of the table holds the title; the result is -1 when no row matches.
    for (int row = 0; row < table->model()->rowCount(); ++row)
        if (table->model()->index(row, 2).data().toString() == title)
            return row;
    return -1;
}

} // namespace

class BuyItemTest : public QObject {
    Q_OBJECT
private slots:
    void theBuyItemFollowsTheSelectionAndOpensItsContent()
    {
        LibraryFixture library;
        // The download dates fix the order that the row numbers below rely on: Newest is row 0,
        // Plain row 1 and Older row 2.
        const std::int32_t newest = DemoLibrary::addContent({.title = "Newest", .downloadDate = "2026-01-03 00:00:00"});
        addSalesSite(newest, 20001, "Shop one", "one.example", "one.png", "");
        DemoLibrary::addContent({.title = "Plain", .downloadDate = "2026-01-02 00:00:00"});
        const std::int32_t older = DemoLibrary::addContent({.title = "Older", .downloadDate = "2026-01-01 00:00:00"});
        addSalesSite(older, 20002, "Shop two", "two.example", "two.png", "");
        addSalesSite(older, 20003, "Shop three", "three.example", "three.png", "");
        MyWindowController window;
        window.window()->resize(1000, 640);
        window.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.window()));

        // The grid: the first item is selected after the fill; every selection change counts.
        QListView* grid = window.imageBrowserViewController()->getThumbView();
        // Nothing has been clicked yet; the item shows because row 0, Newest, has a site.
        QVERIFY(buyItemShown(window));
        // ClearAndSelect drops the old row, so exactly one content is selected at a time.
        grid->selectionModel()->select(grid->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
        QVERIFY(!buyItemShown(window));
        grid->selectionModel()->select(grid->model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
        QVERIFY(buyItemShown(window));
        // Older was given two sites, hence the 2 behind its title.
        QCOMPARE(buyAndRead(window), QStringLiteral("Older: 2"));

        // The list: every click counts, and the command takes the list's selection.
        window.selectListTabAction();
        QTableView* table = window.tableviewController()->tableView();
        const auto click = [&](const QString& title) {
            const int row = rowWithTitle(table, title);
            // QVERIFY returns from the lambda only: a missing title is recorded as a failure and
            // the click is skipped.
            QVERIFY(row >= 0);
            // visualRect answers in viewport coordinates, so the click goes to the viewport and
            // not to the table.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                              table->visualRect(table->model()->index(row, 2)).center());
        };
        click("Plain");
        QVERIFY(!buyItemShown(window));
        click("Newest");
        QVERIFY(buyItemShown(window));
        // Older was the last choice in the grid; a command still using that would read "Older: 2"
        // here.
        QCOMPARE(buyAndRead(window), QStringLiteral("Newest: 1"));
    }
};

int runBuyItemTest(int argc, char** argv)
{
    BuyItemTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "BuyItemTest.moc"
