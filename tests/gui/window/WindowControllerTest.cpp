/*
 * Drives the library window through its toolbar, menus, label tree and startup, and checks what
 * the user would see: tabs, images, tips, check marks, titles and alerts. The tests set up a
 * library, with its labels, contents and settings, before they build the window, because the
 * window takes its first state from them. After that they trigger commands or change the selection
 * and read the result back through the window's accessors. A selection made through the label
 * manager is followed by UpdateAllView() where the shown contents are checked. One test works on
 * the tree and its title cell alone, without a library or a window.
 */
#include <QAccessible>
#include <QAction>
#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <QMainWindow>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QWidgetAction>
#include <QtTest>
#include <map>

#include "common/AlertPresenter.h"
#include "tests/support/RecordingAlerts.h"
#include "platform/ImageAndTextCell.h"
#include "window/LabelManager.h"
#include "database/VellumDBStartup.h"
#include "tests/gui/support/LibraryFixture.h"
#include "library/LibraryStartup.h"
#include "window/MyImageBrowserViewController.h"
#include "window/MyTableViewController.h"
#include "window/MyWindowController.h"
#include "platform/ResourceImage.h"
#include "common/StringResource.h"
#include "platform/Toolbar.h"
#include "platform/ToolbarItem.h"
#include "platform/VellumAlertPanel.h"
#include "common/VellumConfigFile.h"
#include "common/QNBundle.h"
#include <QPushButton>
#include <QTextBrowser>
#include "tests/gui/window/WindowTests.h"

using IndexPath = TreeController::IndexPath;

namespace {

// Takes the expected text from the window controller's own lookup, so the comparisons hold
// whatever language the strings are in.
QString tip(const char* key)
{
    return MyWindowController::infoPlistString(key);
}

// The callers use the result without a null check, so the identifier must be on the toolbar at
// that moment. The download item, for example, is gone while the viewer's items are shown.
ToolbarItem* item(const MyWindowController& window, const char* identifier)
{
    return window.toolbar()->itemWithIdentifier(identifier);
}

// Compares by file name alone, so it does not matter in which folder the images are installed.
QString imageName(const MyWindowController& window, const char* identifier)
{
    return QFileInfo(item(window, identifier)->imagePath()).fileName();
}

// Gives the path of the first selected node, or an empty string when nothing is selected. The path
// starts at the top node, so the label Novels/SF reads as the all-contents name followed by
// /Novels/SF.
QString selectedPath(const MyWindowController& window)
{
    const auto nodes = window.treeController()->selectedObjects();
    return nodes.empty() ? QString() : window.GetTotalPath(nodes.front());
}

// Keeps the order of the grid's items, so a comparison with this list checks the sorting as well
// as the choice of contents.
QStringList titlesInGrid(const MyWindowController& window)
{
    QStringList titles;
    for (const FileItem& item : window.imageBrowserViewController()->FileItems())
        titles << item.titleName;
    return titles;
}

} // namespace

// A test that builds a window declares its LibraryFixture first. Locals are destroyed in reverse
// order, so the window is gone before the library it was built on.
class WindowControllerTest : public QObject {
    Q_OBJECT
private slots:
    // The starter's argument tells the two commands apart: false for synchronizing, true for
    // downloading. The call made before a starter is set must leave no trace, so exactly two runs
    // are recorded.
    void synchronizeCommandsStartTheInstalledRun()
    {
        LibraryFixture library;
        MyWindowController window;
        window.synchronizeAction(); // no starter installed yet: nothing happens
        std::vector<bool> runs;
        window.SetSyncStarter([&](bool download) { runs.push_back(download); });
        window.synchronizeAction();
        window.downloadAction();
        QCOMPARE(runs, (std::vector<bool>{false, true}));
    }

    void menuSynchronizeCommandsNeedTheInternet()
    {
        LibraryFixture library;
        MyWindowController window;
        std::vector<bool> runs;
        window.SetSyncStarter([&](bool download) { runs.push_back(download); });
        window.SetInternetReachable([] { return false; });
        // Each menu command tells the user and starts nothing; the toolbar items start without a check.
        QStringList told;
        // An alert holds up the command that opened it until it is answered, so the answer has to
        // come from a timer that fires while the alert is open. The window owns the timer.
        auto* answer = new QTimer(&window);
        connect(answer, &QTimer::timeout, [&] {
            // A tick that finds no modal widget, or one of another type, does nothing, so the
            // timer can simply keep running through the whole test.
            if (auto* panel = qobject_cast<VellumAlertPanel*>(QApplication::activeModalWidget())) {
                // The message is read before the click that dismisses the panel.
                told << panel->messageView()->toPlainText();
                panel->button1()->click();
            }
        });
        // The timer must run before the first command, as nothing else would close the alert and
        // the test would hang there.
        answer->start(10);
        window.synchronizeAction();
        window.restoreAction();
        // Both commands have returned by now, each after exactly one alert.
        QCOMPARE(told.size(), 2);
        QVERIFY(told.first().contains(
            QString::fromStdString(QNBundle::mainBundle()->localizedString("VLErrNetworkNotReachable", std::nullopt))));
        QVERIFY(runs.empty());
        // The network is still reported as unreachable here, yet these two commands start their
        // runs, false and then true.
        window.contentsSynchronizeAction();
        window.downloadAction();
        QCOMPARE(runs, (std::vector<bool>{false, true}));
        window.SetInternetReachable([] { return true; });
        window.restoreAction();
        // Once the network is reachable, the restore command adds one more run with true, and no
        // further alert appears.
        QCOMPARE(runs, (std::vector<bool>{false, true, true}));
        QCOMPARE(told.size(), 2);
    }

    void setUpBuildsTheToolbarAndTheMenus()
    {
        LibraryFixture library;
        MyWindowController window;
        QCOMPARE(window.toolbar()->itemIdentifiers(),
                 QStringList({"NSToolbarViewModeItem", "NSToolbarSynchronizeItem", "NSToolbarSeparatorItem",
                              "NSToolbarDownloadItem", "NSToolbarHelpItem", "NSToolbarFlexibleSpaceItem",
                              "NSToolbarBuyItem"}));
        // Positions count separators too: view mode 0, synchronize 1, separator 2, download 3. The
        // viewer-mode test removes the item at 3 and relies on this.
        QCOMPARE(window.toolbar()->indexOfItem("NSToolbarDownloadItem"), 3);
        QCOMPARE(window.toolbar()->selectedItemIdentifier(), QStringLiteral("NSToolbarViewModeItem"));
        QCOMPARE(item(window, "NSToolbarSynchronizeItem")->toolTip(), tip("synchronize tip"));
        QCOMPARE(imageName(window, "NSToolbarSynchronizeItem"), QStringLiteral("ic_upload.tiff"));
        QCOMPARE(item(window, "NSToolbarDownloadItem")->toolTip(), tip("download tip"));
        QVERIFY(!item(window, "NSToolbarHelpItem")->toolTip().isEmpty());
        QVERIFY(!item(window, "NSToolbarHelpItem")->image().isNull());
        // The grid is shown first, so the view-mode item offers the list.
        QCOMPARE(window.tabview()->tabText(window.tabview()->currentIndex()), QStringLiteral("Thumnail"));
        QCOMPARE(imageName(window, "NSToolbarViewModeItem"), QStringLiteral("listmode.tiff"));
        QCOMPARE(item(window, "NSToolbarViewModeItem")->toolTip(), tip("list mode"));
        // The buy item carries the store view and stays hidden without sales information.
        ToolbarItem* buy = item(window, "NSToolbarBuyItem");
        QVERIFY(buy->view());
        QCOMPARE(buy->view()->size(), QSize(98, 28));
        QVERIFY(!buy->action()->isVisible());

        QCOMPARE(window.window()->windowTitle(), QString::fromStdString(StringResource::getAppName()));
        // The tags and the check marks tell the same state in two ways, so both are checked: in
        // each pair of menu items one is checked and the other is not.
        QCOMPARE(window.currentListviewMenuItemTag(), MenuTag::kThumbnails);
        QCOMPARE(window.currentContentviewMenuItemTag(), MenuTag::kWebDisplay);
        QVERIFY(window.menuItemWithTag(MenuTag::kThumbnails)->isChecked());
        QVERIFY(!window.menuItemWithTag(MenuTag::kList)->isChecked());
        QVERIFY(window.menuItemWithTag(MenuTag::kWebDisplay)->isChecked());
        QVERIFY(!window.menuItemWithTag(MenuTag::kBuiltInDisplay)->isChecked());
        // The slider has to start where the grid's zoom stands, otherwise the first drag would
        // make the thumbnails jump.
        QCOMPARE(window.sizeRange()->value(), window.imageBrowserViewController()->zoomValue());
    }

    // A screen reader names each library toolbar button (most show only an image), also after the
    // view-mode button changed what it offers.
    void everyLibraryToolbarItemHasANameAndATip()
    {
        LibraryFixture library;
        MyWindowController window;
        window.showWindow();
        // Maps each item's identifier to the name a screen reader gets. An empty value stands for
        // a failure, so one check on the map covers names and tips.
        const auto names = [&window] {
            std::map<QString, QString> named;
            for (const ToolbarItem* each : window.toolbar()->items()) {
                const QString identifier = each->itemIdentifier();
                // Separators and spaces are recognized by their identifiers and left out, as they
                // have nothing to name.
                if (identifier.contains("Separator") || identifier.contains("Space"))
                    continue;
                QWidget* widget = window.toolbar()->bar()->widgetForAction(each->action());
                if (!widget)
                    continue;
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
                named[identifier] = accessible ? accessible->text(QAccessible::Name) : QString();
                // A missing tip empties the name, so the item fails the same check as one without
                // a name.
                if (widget->toolTip().isEmpty())
                    named[identifier] = QString();
            }
            return named;
        };
        auto before = names();
        // Seven items less one separator and one flexible space leave five. The buy item counts
        // although it is hidden, and the number catches an item skipped for want of a widget.
        QCOMPARE(before.size(), std::size_t(5));
        for (const auto& [identifier, name] : before)
            QVERIFY2(!name.isEmpty(), qPrintable(identifier));
        QCOMPARE(before["NSToolbarViewModeItem"], tip("list mode"));
        item(window, "NSToolbarViewModeItem")->trigger();
        // The names are collected afresh, because the trigger replaced the item's tip and the
        // accessible name has to follow it.
        QCOMPARE(names()["NSToolbarViewModeItem"], tip("thumbnail mode"));
    }

    // Each row lists commands and the state after the last of them. The image and the tip belong
    // to the view that is offered next, the tab and the tag to the one that is shown.
    void viewSwitchingAlwaysOffersTheOtherView_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("toolTipKey");
        QTest::addColumn<int>("tag");
        QTest::newRow("start") << QStringList{} << "Thumnail"
                               << "listmode.tiff"
                               << "list mode" << MenuTag::kThumbnails;
        QTest::newRow("toolbar once") << QStringList{"mode"} << "TableView"
                                      << "viewmode.tiff"
                                      << "thumbnail mode" << MenuTag::kList;
        QTest::newRow("toolbar twice") << QStringList{"mode", "mode"} << "Thumnail"
                                       << "listmode.tiff"
                                       << "list mode" << MenuTag::kThumbnails;
        QTest::newRow("list menu") << QStringList{"list"} << "TableView"
                                   << "viewmode.tiff"
                                   << "thumbnail mode" << MenuTag::kList;
        // A menu command names a view and does not toggle: choosing the list twice stays on the
        // list, while the toolbar item pressed twice returns to the grid.
        QTest::newRow("list menu twice") << QStringList{"list", "list"} << "TableView"
                                         << "viewmode.tiff"
                                         << "thumbnail mode" << MenuTag::kList;
        QTest::newRow("list then grid menu") << QStringList{"list", "thumb"} << "Thumnail"
                                             << "listmode.tiff"
                                             << "list mode" << MenuTag::kThumbnails;
        // The toolbar item goes by the view shown now, also when a menu command brought it up.
        QTest::newRow("list menu, then toolbar") << QStringList{"list", "mode"} << "Thumnail"
                                                 << "listmode.tiff"
                                                 << "list mode" << MenuTag::kThumbnails;
    }
    void viewSwitchingAlwaysOffersTheOtherView()
    {
        QFETCH(QStringList, commands);
        QFETCH(QString, tab);
        QFETCH(QString, image);
        QFETCH(QString, toolTipKey);
        QFETCH(int, tag);
        LibraryFixture library;
        MyWindowController window;
        // Commands run in order through the real toolbar item and menu actions. A word other than
        // "mode" and "list" counts as the grid's menu command.
        for (const QString& command : commands) {
            if (command == "mode")
                item(window, "NSToolbarViewModeItem")->trigger();
            else if (command == "list")
                window.menuItemWithTag(MenuTag::kList)->trigger();
            else
                window.menuItemWithTag(MenuTag::kThumbnails)->trigger();
        }
        QCOMPARE(window.tabview()->tabText(window.tabview()->currentIndex()), tab);
        QCOMPARE(imageName(window, "NSToolbarViewModeItem"), image);
        QCOMPARE(item(window, "NSToolbarViewModeItem")->toolTip(), tip(toolTipKey.toUtf8().constData()));
        QCOMPARE(window.currentListviewMenuItemTag(), tag);
        QVERIFY(window.menuItemWithTag(tag)->isChecked());
        // The other menu item must lose its mark, so the two behave as a pair of which one is
        // checked.
        QVERIFY(
            !window.menuItemWithTag(tag == MenuTag::kThumbnails ? MenuTag::kList : MenuTag::kThumbnails)->isChecked());
        // The slider belongs to the grid.
        QCOMPARE(window.sizeRange()->isHidden(), tab == "TableView");
    }

    void leavingViewerModeRestoresTheLibraryToolbar()
    {
        LibraryFixture library;
        MyWindowController window;
        const QStringList libraryItems = window.toolbar()->itemIdentifiers();
        // Viewer mode as the viewer sets it up: back item, full-screen item, no download item and
        // the five document items at positions 6 to 10.
        window.SetToolbarItemImage("NSToolbarViewModeItem", ResourceImage::path("return.tiff"), tip("back tip"));
        window.SetToolbarItemImage("NSToolbarSynchronizeItem", ResourceImage::path("fullscreen.tiff"),
                                   tip("fullscreen tip"));
        // Removing the download item leaves six items at positions 0 to 5, which is why the
        // document items start at 6.
        window.toolbar()->removeItemAtIndex(3);
        int position = 6;
        // Each insertion moves the position on by one, from 6 to 10, so the five items keep this
        // order at the end of the toolbar.
        for (const char* identifier : {"Next", "Previous", "ZoomIn", "ZoomOut", "Print"})
            window.toolbar()->insertItemWithItemIdentifier(identifier, position++);
        QCOMPARE(window.toolbar()->items().size(), 11u);
        // No mode was set apart from the toolbar changes above, so the window must tell viewer
        // mode from the toolbar itself.
        QVERIFY(window.isViewerMode());
        QVERIFY(!item(window, "Next")->action()->isEnabled()); // nothing to page without a document
        QVERIFY(item(window, "Print")->action()->isEnabled());

        // In viewer mode this item leads back instead of switching the view. The checks below find
        // the list image on it again, so the grid is still the current view.
        item(window, "NSToolbarViewModeItem")->trigger();
        QVERIFY(!window.isViewerMode());
        // The whole list is compared: the document items must be gone and the download item must
        // be back in its old place.
        QCOMPARE(window.toolbar()->itemIdentifiers(), libraryItems);
        QCOMPARE(imageName(window, "NSToolbarViewModeItem"), QStringLiteral("listmode.tiff"));
        QCOMPARE(imageName(window, "NSToolbarSynchronizeItem"), QStringLiteral("ic_upload.tiff"));
        QCOMPARE(item(window, "NSToolbarSynchronizeItem")->toolTip(), tip("synchronize tip"));
    }

    void labelIDsOfTheSelection_data()
    {
        QTest::addColumn<QString>("select"); // a label path, "none", or a fixed title
        QTest::addColumn<QStringList>("ids"); // label names stand for their IDs
        // With nothing selected the window answers with the trash box, the same as when the trash
        // box itself is selected.
        QTest::newRow("no selection") << "none" << QStringList{"_TRASH_BOX"};
        QTest::newRow("trash box") << LibraryFixture::trash() << QStringList{"_TRASH_BOX"};
        QTest::newRow("all contents") << LibraryFixture::all() << QStringList{LibraryFixture::all()};
        QTest::newRow("unlabeled") << LibraryFixture::all() + "/" + LibraryFixture::unlabeled()
                                   << QStringList{LibraryFixture::unlabeled()};
        // "Novel" is also the beginning of "Novels", so a plain comparison of leading text would
        // wrongly take in the second label and those below it.
        QTest::newRow("Novel does not take in Novels") << "Novel" << QStringList{"Novel"};
        QTest::newRow("a label stands for those below it")
            << "Novels" << QStringList{"Novels", "Novels/SF", "Novels/SF/Old"};
        QTest::newRow("a leaf") << "Novels/SF/Old" << QStringList{"Novels/SF/Old"};
        // Only Comics/Manga is added to the table. The tree makes the Comics node from that path,
        // and having no ID of its own it yields just the one below it.
        QTest::newRow("a node without its own row stands for those below it")
            << "Comics" << QStringList{"Comics/Manga"};
    }
    void labelIDsOfTheSelection()
    {
        QFETCH(QString, select);
        QFETCH(QStringList, ids);
        LibraryFixture library;
        std::map<QString, QString> idOf;
        // IDs are given out when the labels are added, so they are noted by name here and put in
        // for the names in the expected list later.
        for (const char* name : {"Novel", "Novels", "Novels/SF", "Comics/Manga", "Novels/SF/Old"})
            idOf[name] = QString::fromStdString(DemoLibrary::addLabel(name));
        MyWindowController window;
        if (select == "none") {
            // The window selects a label when it is built, so having no selection must be brought
            // about explicitly.
            window.treeController()->selectionModel()->clear();
        } else {
            window.labelManager()->SetSelectedIndexPath({0});
            const IndexPath path = window.labelManager()->GetIndexPathFromSpecifledLabel(select);
            window.labelManager()->SetSelectedIndexPath(path);
        }
        QStringList expected;
        // A name found in the map is replaced by its ID. The trash box, all contents and unlabeled
        // are not in the map and stand for themselves.
        for (const QString& id : ids)
            expected << (idOf.count(id) ? idOf[id] : id);
        // The order counts: the selected label comes first, then those below it.
        QCOMPARE(window.GetCurrentLabelID(), expected);
    }

    void theOutlineKeepsASelection()
    {
        LibraryFixture library;
        DemoLibrary::addLabel("Novels");
        MyWindowController window;
        window.labelManager()->SetSelectedIndexPath({0, 1});
        auto* selection = window.treeController()->selectionModel();
        // Takes the selection away behind the window's back, as no label command would do.
        selection->select(window.treeController()->indexForPath({0, 1}), QItemSelectionModel::Deselect);
        // Polls while events are handled, so the selection may also come back a little after it
        // was cleared.
        QTRY_COMPARE(window.treeController()->selectionIndexPath(), IndexPath({0, 1}));
    }

    void updateOutlineViewSelectsOrRebuilds()
    {
        LibraryFixture library;
        DemoLibrary::addLabel("Novels");
        DemoLibrary::addLabel("Novels/SF");
        MyWindowController window;
        // The argument leaves out the top node, while the selected path read back includes it.
        window.UpdateOutlineView(QStringLiteral("Novels/SF"));
        QCOMPARE(selectedPath(window), LibraryFixture::all() + "/Novels/SF");
        window.UpdateOutlineView(LibraryFixture::trash());
        QCOMPARE(selectedPath(window), LibraryFixture::trash());

        // A label the tree does not have yet: the tree is rebuilt from the table.
        DemoLibrary::addLabel("Comics");
        // The label was added to the table after the window had built its tree. It appears as
        // [0,2], behind Novels at [0,1].
        window.UpdateOutlineView(QStringLiteral("Comics"));
        QVERIFY(LibraryFixture::outline(*window.treeController()).contains("Comics[0,2]"));
        DemoLibrary::addLabel("Poems");
        // Without a label to select, the tree is still read again from the table: Poems, added
        // just before, turns up as the next child.
        window.UpdateOutlineView(std::nullopt);
        QVERIFY(LibraryFixture::outline(*window.treeController()).contains("Poems[0,3]"));
    }

    void updateAllViewFollowsTheSelectionAndTheTab()
    {
        LibraryFixture library;
        const std::string novels = DemoLibrary::addLabel("Novels");
        DemoLibrary::addContent({.title = "Kept", .downloadDate = "2026-01-02 00:00:00", .labelId = novels});
        // This content has the label Novels and is recycled as well, so it must be missing under
        // Novels and turn up in the trash.
        DemoLibrary::addContent(
            {.title = "Recycled", .downloadDate = "2026-01-03 00:00:00", .labelId = novels, .recycle = 1});
        DemoLibrary::addContent({.title = "In trash", .downloadDate = "2026-01-01 00:00:00", .labelId = "_TRASH_BOX"});
        // Having no label, this content is listed under unlabeled, the node that is selected when
        // the window opens.
        DemoLibrary::addContent({.title = "Sold", .downloadDate = "2026-01-04 00:00:00", .sales = true});
        MyWindowController window;
        // Unlabeled is selected first: the sold content, selected, shows the buy item.
        QCOMPARE(selectedPath(window), LibraryFixture::all() + "/" + LibraryFixture::unlabeled());
        // The grid is already filled by building the window, without a call to UpdateAllView().
        QCOMPARE(titlesInGrid(window), QStringList({"Sold"}));
        QVERIFY(item(window, "NSToolbarBuyItem")->action()->isVisible());

        window.labelManager()->SetSelectedIndexPath({0, 1});
        window.UpdateAllView();
        // Of the two contents labeled Novels only the one that is not recycled is shown. The sold
        // content is no longer in the grid, so the buy item goes away too.
        QCOMPARE(titlesInGrid(window), QStringList({"Kept"}));
        QVERIFY(!item(window, "NSToolbarBuyItem")->action()->isVisible());

        window.labelManager()->SetSelectedIndexPath({1});
        window.UpdateAllView();
        // In the trash the two tabs show different contents: the grid shows the one marked as
        // recycled, and the list below shows the one whose label is the trash box.
        QCOMPARE(titlesInGrid(window), QStringList({"Recycled"}));
        window.selectListTabAction();
        const auto& rows = window.tableviewController()->tableView()->model();
        QCOMPARE(rows->rowCount(), 1);
        // Column 2 holds the title.
        QCOMPARE(rows->index(0, 2).data().toString(), QStringLiteral("In trash"));
    }

    void aFailingCommandShowsItsErrorAndTheWindowStays()
    {
        LibraryFixture library;
        MyWindowController window;
        auto alerts = std::make_shared<RecordingAlerts>();
        // The presenter is shared by the whole program, so it is set only for the command under
        // test.
        AlertPresenter::setCurrent(alerts);
        // The library database is replaced by something that cannot be opened as one.
        const std::string path = VellumDBStartup::DefaultPaths().library;
        std::filesystem::remove(path);
        // A directory of the same name makes opening the database fail, which a file that is
        // merely missing need not do.
        std::filesystem::create_directory(path);
        // The command goes through the menu action, so the error takes the same way to the user as
        // after a real click.
        window.menuItemWithTag(MenuTag::kList)->trigger();
        // Put back before the checks: a failing check leaves the test at once, and the recorder
        // would then stay in place for the tests that follow.
        AlertPresenter::setCurrent(nullptr);
        // Exactly one alert may appear for one failure. The check also makes sure there is a
        // message to read in the next line.
        QCOMPARE(alerts->count(), 1);
        QVERIFY(QString::fromStdString(alerts->messages().front()).contains("VellumDataBaseException"));
    }

    void refusedTitleEditKeepsTheTitle()
    {
        TreeController tree;
        tree.setEditable(true);
        // The test keeps a pointer to the node it puts into the tree, so it can see whether an
        // edit reached the node.
        auto node = std::make_shared<TreeNode>();
        node->setNodeTitle("Before");
        tree.insertObject(node, {0});
        ImageAndTextCell cell;
        QLineEdit editor;
        QStringList seen;
        // The validator notes every title it is asked about and refuses those with a slash, the
        // character that separates the levels of a label path.
        cell.setValidator([&](const QString& title, QString&) {
            seen << title;
            return !title.contains('/');
        });
        editor.setText("A/B");
        cell.setModelData(&editor, &tree, tree.indexForPath({0}));
        // Refused, the edit ends again with the title from before it.
        QCOMPARE(seen, QStringList({"A/B", "Before"}));
        QCOMPARE(node->nodeTitle(), QStringLiteral("Before"));
        // The editor's text is put back as well, not just the node's title left alone.
        QCOMPARE(editor.text(), QStringLiteral("Before"));
        // After a refusal the same cell and editor still accept a valid title, and it reaches the
        // node.
        editor.setText("After");
        cell.setModelData(&editor, &tree, tree.indexForPath({0}));
        QCOMPARE(node->nodeTitle(), QStringLiteral("After"));
    }

    void theLabelOfTheLastSessionIsSelectedAgain()
    {
        LibraryFixture library;
        DemoLibrary::addLabel("Novels");
        DemoLibrary::addLabel("Novels/SF");
        // The setting must be written before the window is built, since the selection is checked
        // right after that. It holds the label's path without the top node.
        VellumConfigFile().SetConfigInfo("last_label", "Novels/SF");
        MyWindowController window;
        QCOMPARE(selectedPath(window), LibraryFixture::all() + "/Novels/SF");
    }

    // The marker and the stored setting are varied apart, as either of them alone is enough for
    // debug mode.
    void theTitleTellsWhenTheLibraryRunsInDebugMode_data()
    {
        QTest::addColumn<bool>("marker");
        QTest::addColumn<bool>("settingLeftOn");
        QTest::addColumn<bool>("debugMode");
        QTest::newRow("normal mode") << false << false << false;
        QTest::newRow("marker beside the application folder") << true << false << true;
        QTest::newRow("marker gone, debug mode stays on") << false << true << true;
    }

    void theTitleTellsWhenTheLibraryRunsInDebugMode()
    {
        QFETCH(bool, marker);
        QFETCH(bool, settingLeftOn);
        QFETCH(bool, debugMode);
        LibraryFixture library;
        // The last four characters of the application folder's path give way to ".debug", so a
        // path ending in Demo.app leads to Demo.debug beside it. An empty file is enough.
        if (marker)
            std::ofstream(library.bundle().substr(0, library.bundle().size() - 4) + ".debug") << "";
        if (settingLeftOn)
            VellumConfigFile().SetConfigInfo("debug_mode", "1");
        // Has to run after the marker and the setting are in place and before the window is built,
        // because the title is checked as it stands after building.
        LibraryStartup::InitFolderAndDataBase();
        MyWindowController window;

        const QString appName = QString::fromStdString(StringResource::getAppName());
        const auto notice = QNBundle::mainBundle()->localizedEntry("VLTitleDebugMode");
        // The entry is checked first because its value is used below. A missing text is then
        // reported as such and not as a wrong title.
        QVERIFY2(notice.has_value(), "the strings table has the notice");
        const QString title = window.window()->windowTitle();
        QVERIFY(title.startsWith(appName));
        // Checked in both directions: the notice must be there in debug mode and absent in normal
        // mode.
        QCOMPARE(title.contains(QString::fromStdString(*notice)), debugMode);
        // With the marker alone, the configuration must report debug mode as well once the startup
        // has run.
        QCOMPARE(VellumConfigFile().IsDebugMode(), debugMode);
    }
};

// Runs the tests of this class with the given arguments, so a single test can be picked by name.
// The widgets need an existing QApplication, and a nonzero result means that a test failed.
int runWindowControllerTest(int argc, char** argv)
{
    WindowControllerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowControllerTest.moc"
#include "window/MenuTag.h"
