/*
 * Exercises the PDF viewer inside the main window, from opening a content in the web or built-in
 * display through paging, zooming, full screen and printing to the return to the library. A
 * typical test builds a fresh Viewer, opens a generated PDF, acts through toolbar, keys or window
 * commands and reads the result back from the widgets. Tests of resuming depend on order: the page
 * is kept on leaving, so the reader must leave before the content is opened again. Page numbers in
 * the checks count from 0, while the indicator and the page field count from 1.
 */
#include <QAccessible>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolBar>
#include <QListView>
#include <QMainWindow>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTemporaryDir>
#include <QWidgetAction>
#include <QtTest>

#include "common/AlertPresenter.h"
#include "tests/support/RecordingAlerts.h"
#include "tests/gui/support/DemoLibrary.h"
#include "viewer/FullScreenView.h"
#include "window/LabelManager.h"
#include "tests/gui/support/LibraryFixture.h"
#include "tests/gui/support/PostedEvents.h"
#include "window/MyImageBrowserViewController.h"
#include "viewer/MyVellumViewController.h"
#include "window/MyWindowController.h"
#include "viewer/PageNumberField.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "viewer/ReadingPositions.h"
#include "tests/support/ScopedEnv.h"
#include "tests/gui/support/SamplePdf.h"
#include "tests/gui/viewer/ViewerFixture.h"
#include "platform/Toolbar.h"
#include "platform/ToolbarItem.h"
#include "viewer/VellumView.h"
#include "window/ViewerMode.h"

namespace {

// The identifier lists are compared whole, so order counts and a lost or doubled item shows up.
// The library has a download item that both viewer toolbars lack.
const QStringList kLibraryToolbar = {"NSToolbarViewModeItem", "NSToolbarSynchronizeItem", "NSToolbarSeparatorItem",
                                     "NSToolbarDownloadItem", "NSToolbarHelpItem",        "NSToolbarFlexibleSpaceItem",
                                     "NSToolbarBuyItem"};
const QStringList kWebToolbar = {"NSToolbarViewModeItem", "NSToolbarSynchronizeItem",   "NSToolbarSeparatorItem",
                                 "NSToolbarHelpItem",     "NSToolbarFlexibleSpaceItem", "NSToolbarBuyItem"};
// The document items follow the six items of the web toolbar, which puts Print at index 6 and
// PageNumber at 11. It is built from kWebToolbar, so that list has to be defined first.
const QStringList kBuiltInToolbar =
    kWebToolbar + QStringList{"Print", "Next", "Previous", "ZoomIn", "ZoomOut", "PageNumber"};

// Takes the text from the window class instead of repeating it here, so the checks hold whatever
// the wording is.
QString tip(const char* key)
{
    return MyWindowController::infoPlistString(key);
}

// Compares only the file name, since the folder the image is loaded from does not matter to these
// tests. The item has to be in the toolbar.
QString imageName(const MyWindowController& window, const char* identifier)
{
    return QFileInfo(window.toolbar()->itemWithIdentifier(identifier)->imagePath()).fileName();
}

// A missing item counts as disabled, so a positive answer also proves that the item is there,
// while a negative one does not tell the two cases apart.
bool itemEnabled(const MyWindowController& window, const char* identifier)
{
    const ToolbarItem* item = window.toolbar()->itemWithIdentifier(identifier);
    return item && item->action()->isEnabled();
}

} // namespace

class ViewerTest : public QObject {
    Q_OBJECT
private slots:
    void webDisplayShowsTheFileWithoutDocumentItems()
    {
        Viewer v;
        // Nothing has been chosen in the menu yet, so this pins the web display as the one a new
        // window starts with.
        QCOMPARE(v.window.currentContentviewMenuItemTag(), MenuTag::kWebDisplay);
        v.window.OpenPDFContents("id", v.pdf("three.pdf"), "2");

        QVERIFY(v.window.isViewerMode());
        QCOMPARE(v.window.toolbar()->itemIdentifiers(), kWebToolbar);
        QCOMPARE(imageName(v.window, "NSToolbarViewModeItem"), QStringLiteral("return.tiff"));
        // One toolbar item serves both modes: it synchronizes in the library and goes to full
        // screen in the viewer. Its tip and image therefore have to change along with the mode.
        QCOMPARE(v.window.toolbar()->itemWithIdentifier("NSToolbarSynchronizeItem")->toolTip(), tip("fullscreen tip"));
        QCOMPARE(imageName(v.window, "NSToolbarSynchronizeItem"), QStringLiteral("fullscreen.tiff"));
        // isHidden tells whether the widget itself was hidden, not whether it can be seen, so
        // these checks do not need the window on the screen.
        QVERIFY(!v.webview()->isHidden());
        QVERIFY(v.documentContainer()->isHidden());
        QVERIFY(v.splitview()->isHidden());
        QVERIFY(v.window.sizeRange()->isHidden());
        // A sample written without a page count has three pages; several tests below rely on that
        // when they name the last page.
        QCOMPARE(v.webview()->pdfDocument()->pageCount(), 3);
        QCOMPARE(v.webview()->pageMode(), QPdfView::PageMode::MultiPage);
        // The controller of the built-in display is only made when that display is needed, so it
        // is still null after a content opened in the web display.
        QVERIFY(!v.viewer().vellumViewController());
    }

    // The type decides how the file is loaded: type 1 from its path, types 2 and 10 through a
    // memory mapping.
    void builtInDisplayLoadsByTypeAndAddsTheDocumentItems_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("mapped");
        QTest::newRow("type 1, by path") << "1" << false;
        QTest::newRow("type 2, from the mapping") << "2" << true;
        QTest::newRow("type 10, from the mapping") << "10" << true;
    }
    void builtInDisplayLoadsByTypeAndAddsTheDocumentItems()
    {
        QFETCH(QString, type);
        QFETCH(bool, mapped);
        Viewer v;
        v.openBuiltIn(v.pdf("four.pdf", {.pages = 4}), type);

        QCOMPARE(v.window.toolbar()->itemIdentifiers(), kBuiltInToolbar);
        // Counting starts at 6, after the web toolbar's items, and goes up after each comparison,
        // so the five items must be neighbours in exactly this order.
        for (int position = 6; const char* identifier : {"Print", "Next", "Previous", "ZoomIn", "ZoomOut"})
            QCOMPARE(v.window.toolbar()->indexOfItem(identifier), position++);
        QVERIFY(v.webview()->isHidden());
        QVERIFY(!v.documentContainer()->isHidden());
        QVERIFY(v.splitview()->isHidden());
        MyVellumViewController* controller = v.viewer().vellumViewController();
        QVERIFY(controller);
        QCOMPARE(controller->isMapped(), mapped);
        QCOMPARE(controller->document()->status(), QPdfDocument::Status::Ready);
        QCOMPARE(controller->document()->pageCount(), 4);
        QCOMPARE(v.vellumView()->pageMode(), QPdfView::PageMode::SinglePage);
        QCOMPARE(v.vellumView()->zoomMode(), QPdfView::ZoomMode::FitInView);
        // Either nesting is accepted; what matters is that the view and the container belong to
        // the same branch of widgets.
        QVERIFY(v.vellumView()->isAncestorOf(v.documentContainer()) ||
                v.documentContainer()->isAncestorOf(v.vellumView()));
    }

    void leavingRestoresTheLibraryAndEmptiesBothDisplays_data()
    {
        QTest::addColumn<int>("display");
        QTest::newRow("web display") << MenuTag::kWebDisplay;
        QTest::newRow("built-in display") << MenuTag::kBuiltInDisplay;
    }
    // Leaves the viewer twice, the second time from the display named by the row, and then checks
    // toolbar, panes and documents together, since each of them is switched separately.
    void leavingRestoresTheLibraryAndEmptiesBothDisplays()
    {
        QFETCH(int, display);
        Viewer v;
        // Both displays have held a document: the built-in one first.
        v.openBuiltIn(v.pdf("a.pdf"));
        // Leaving in between means the second content is opened from the library, with the display
        // chosen anew.
        v.window.toolbar()->itemWithIdentifier("NSToolbarViewModeItem")->trigger();
        v.window.menuItemWithTag(display)->trigger();
        v.window.OpenPDFContents("id", v.pdf("b.pdf"), "2");
        QCOMPARE(v.window.toolbar()->itemIdentifiers(),
                 display == MenuTag::kBuiltInDisplay ? kBuiltInToolbar : kWebToolbar);

        v.window.toolbar()->itemWithIdentifier("NSToolbarViewModeItem")->trigger();
        QVERIFY(!v.window.isViewerMode());
        QCOMPARE(v.window.toolbar()->itemIdentifiers(), kLibraryToolbar);
        QCOMPARE(v.window.toolbar()->itemWithIdentifier("NSToolbarSynchronizeItem")->toolTip(), tip("synchronize tip"));
        QCOMPARE(imageName(v.window, "NSToolbarSynchronizeItem"), QStringLiteral("ic_upload.tiff"));
        QVERIFY(v.webview()->isHidden());
        QVERIFY(v.documentContainer()->isHidden());
        QVERIFY(!v.splitview()->isHidden());
        QVERIFY(!v.window.sizeRange()->isHidden());
        // A QPdfDocument without a document has 0 pages. Hiding the panes would not be enough: the
        // files have to be released as well.
        QCOMPARE(v.webview()->pdfDocument()->pageCount(), 0);
        // The controller outlives the visit to the library; only its document is emptied, and the
        // next opening can use it again.
        QCOMPARE(v.viewer().vellumViewController()->document()->pageCount(), 0);
        QVERIFY(!v.viewer().vellumViewController()->isMapped()); // the mapping is let go
    }

    void openingAgainFromTheViewMenuKeepsTheToolbarWhole()
    {
        // The view menu shows the library again but leaves the toolbar in viewer mode; a content
        // opened from there must neither lose the help item nor double the document items.
        Viewer v;
        v.openBuiltIn(v.pdf("a.pdf"));
        v.window.menuItemWithTag(MenuTag::kThumbnails)->trigger();
        QVERIFY(!v.splitview()->isHidden());
        v.window.OpenPDFContents("id", v.pdf("b.pdf"), "2");
        QCOMPARE(v.window.toolbar()->itemIdentifiers(), kBuiltInToolbar);
        // The same way back with the display changed in between: now the six document items have
        // to go, and a single step back must still restore the library's list with its download
        // item.
        v.window.menuItemWithTag(MenuTag::kThumbnails)->trigger();
        v.window.menuItemWithTag(MenuTag::kWebDisplay)->trigger();
        v.window.OpenPDFContents("id", v.pdf("c.pdf"), "1");
        QCOMPARE(v.window.toolbar()->itemIdentifiers(), kWebToolbar);
        v.window.toolbar()->itemWithIdentifier("NSToolbarViewModeItem")->trigger();
        QCOMPARE(v.window.toolbar()->itemIdentifiers(), kLibraryToolbar);
    }

    void doubleClickingAContentOpensItOrShowsTheRefusal()
    {
        // The whole road from the grid: a content of type 3 is refused with an alert, one of
        // type 2 opens.
        LibraryFixture library;
        DemoLibrary::Content comic;
        comic.title = "Robots & Rain";
        comic.fileType = "3";
        // The dates settle the order in the grid: the comic's is a month later, so it takes row 0
        // and the book row 1.
        comic.downloadDate = "2026-02-01 00:00:00";
        DemoLibrary::addContent(comic);
        DemoLibrary::Content book;
        book.title = "Orbital Gardens";
        book.fileType = "2";
        book.downloadDate = "2026-01-01 00:00:00";
        DemoLibrary::addContent(book);
        MyWindowController window;
        window.labelManager()->SetSelectedIndexPath({0});
        // The label is selected first, then the views are refreshed, so that the grid holds both
        // contents before its rows are used.
        window.UpdateAllView();
        QListView* grid = window.imageBrowserViewController()->getThumbView();
        QCOMPARE(window.imageBrowserViewController()->FileItems().size(), 2u);
        auto alerts = std::make_shared<RecordingAlerts>();
        // Alerts are recorded instead of shown, so no dialog waits for an answer. The recorder
        // must be in place before the double click and is taken out again once the second one is
        // done.
        AlertPresenter::setCurrent(alerts);

        emit grid->doubleClicked(grid->model()->index(0, 0)); // the newer one: the comic
        QCOMPARE(alerts->count(), 1);
        // Looks for the message within the alert's text, so other words around it do not matter.
        QVERIFY(QString::fromStdString(alerts->messages().front())
                    .contains(QString::fromStdString(
                        QNBundle::mainBundle()->localizedString("VLMsgNonSupportedContents", std::nullopt))));
        QVERIFY(!window.isViewerMode());
        QCOMPARE(window.toolbar()->itemIdentifiers(), kLibraryToolbar);

        // Emitting the grid's signal directly reaches the window's handler without depending on
        // where the cell is drawn.
        emit grid->doubleClicked(grid->model()->index(1, 0));
        AlertPresenter::setCurrent(nullptr);
        // Still one alert: the second content opened without adding another.
        QCOMPARE(alerts->count(), 1);
        QVERIFY(window.isViewerMode());
        QCOMPARE(window.toolbar()->itemIdentifiers(), kWebToolbar);
    }

    // 0 and 11 lie just outside the numbers 1 to 10, and 3 lies between supported ones, so a plain
    // range check would not do. Text and an empty type must be refused in the same way instead of
    // being read as some number.
    void unsupportedTypesLeaveTheWindowInLibraryMode_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("type 3") << "3";
        QTest::newRow("type 0") << "0";
        QTest::newRow("type 11") << "11";
        QTest::newRow("not a number") << "pdf";
        QTest::newRow("empty") << "";
    }
    // The refusal arrives as an exception, and it has to come before anything in the window
    // changes: after it the toolbar and panes are still those of the library.
    void unsupportedTypesLeaveTheWindowInLibraryMode()
    {
        QFETCH(QString, type);
        // Each display gets a new Viewer, so the second round cannot profit from anything the
        // first one left behind.
        for (int display : {MenuTag::kWebDisplay, MenuTag::kBuiltInDisplay}) {
            Viewer v;
            v.window.menuItemWithTag(display)->trigger();
            const QString expected = QString::fromStdString(
                QNBundle::mainBundle()->localizedString("VLMsgNonSupportedContents", std::nullopt));
            try {
                v.window.OpenPDFContents("id", v.pdf("a.pdf"), type);
                // Reached only if nothing was thrown; QFAIL records the failure and returns from
                // the test.
                QFAIL("an unsupported type was opened");
            } catch (const QNException& error) {
                QCOMPARE(QString::fromStdString(error.name()), QStringLiteral("VellumDesktopException"));
                QCOMPARE(error.code(), 0);
                QCOMPARE(QString::fromStdString(error.reason()), expected);
            }
            QVERIFY(!v.window.isViewerMode());
            QCOMPARE(v.window.toolbar()->itemIdentifiers(), kLibraryToolbar);
            QVERIFY(!v.splitview()->isHidden());
            QVERIFY(!v.window.sizeRange()->isHidden());
            QVERIFY(v.webview()->isHidden());
            QVERIFY(v.documentContainer()->isHidden());
            // Null even with the built-in display chosen: the type is judged before a controller
            // is made for it.
            QVERIFY(!v.viewer().vellumViewController());
        }
    }

    // The rows cover both ways of loading. The empty file is a case of its own because it has no
    // bytes to map.
    void aFileThatIsNoPdfShowsAnEmptyView_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");
        QTest::newRow("header only, mapped") << QByteArray("%PDF-1.4\n%%EOF\n") << "2";
        QTest::newRow("empty file, mapped") << QByteArray() << "10";
        QTest::newRow("not a PDF, by path") << QByteArray("hello") << "1";
    }
    // Unlike an unsupported type, a file that cannot be read as a PDF does not throw: the window
    // enters viewer mode and shows a document of 0 pages.
    void aFileThatIsNoPdfShowsAnEmptyView()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        Viewer v;
        const QString path = v.files.filePath("broken.pdf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closed before the viewer opens it, so that all the bytes are in the file by then.
        file.close();
        v.openBuiltIn(path, type);
        QVERIFY(v.window.isViewerMode());
        QCOMPARE(v.viewer().vellumViewController()->document()->pageCount(), 0);
        // With no pages there is nothing to turn or to scale, so zooming is disabled along with
        // paging.
        for (const char* identifier : {"Next", "Previous", "ZoomIn", "ZoomOut"})
            QVERIFY2(!itemEnabled(v.window, identifier), identifier);
        v.window.goToNextPage(); // nothing to page: no effect, no failure
        v.window.zoomIn();
    }

    void pagingFollowsTheDocumentAndEnablesTheItems()
    {
        Viewer v;
        v.openBuiltIn(v.pdf("three.pdf"));
        VellumView* view = v.vellumView();
        // Puts the page and both items into one list, so each comparison covers all three and a
        // failure prints them together.
        const auto state = [&] {
            return QStringList{QString::number(view->currentPage()),
                               itemEnabled(v.window, "Previous") ? "previous" : "-",
                               itemEnabled(v.window, "Next") ? "next" : "-"};
        };
        QCOMPARE(state(), (QStringList{"0", "-", "next"}));
        // Selected on purpose before the trigger: without a selection the later check for an empty
        // identifier would prove nothing.
        v.window.toolbar()->setSelectedItemIdentifier("Next");
        v.window.toolbar()->itemWithIdentifier("Next")->trigger();
        QCOMPARE(state(), (QStringList{"1", "previous", "next"}));
        QCOMPARE(v.window.toolbar()->selectedItemIdentifier(), QString()); // the command clears it
        v.window.goToNextPage();
        QCOMPARE(state(), (QStringList{"2", "previous", "-"})); // the last page
        // At the last page the command must leave everything as it is, neither wrapping to the
        // start nor running past the end. The same is checked below at the first page.
        v.window.goToNextPage();
        QCOMPARE(state(), (QStringList{"2", "previous", "-"}));
        v.window.goToPreviousPage();
        v.window.goToPreviousPage();
        QCOMPARE(state(), (QStringList{"0", "-", "next"}));
        v.window.goToPreviousPage();
        QCOMPARE(state(), (QStringList{"0", "-", "next"}));
    }

    // The only page is the first and the last at once, so both paging items are off, while zooming
    // depends only on there being a page.
    void aOnePageDocumentCannotPage()
    {
        Viewer v;
        v.openBuiltIn(v.pdf("one.pdf", {.pages = 1}));
        QVERIFY(!itemEnabled(v.window, "Next"));
        QVERIFY(!itemEnabled(v.window, "Previous"));
        QVERIFY(itemEnabled(v.window, "ZoomIn"));
    }

    void zoomingScalesUpToTheLimits()
    {
        Viewer v;
        v.window.window()->resize(900, 700);
        v.window.showWindow();
        v.openBuiltIn(v.pdf("three.pdf"));
        VellumView* view = v.vellumView();
        // The fitted scale comes from the size of the viewport, so it is read only after the
        // window has its size and is on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(v.window.window()));
        const qreal fitted = view->scaleFactor();
        // The steps below need room on both sides: if the fitted scale sat at a limit, zooming in
        // and out again could not lead back to it.
        QVERIFY(fitted > VellumView::kMinScale && fitted < VellumView::kMaxScale);

        v.window.zoomIn();
        QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::Custom);
        // One step enlarges by more than a fifth, and zooming out undoes it. The tolerance of 1e-6
        // covers only the rounding of multiplying and dividing.
        QVERIFY(view->scaleFactor() > fitted * 1.2);
        v.window.zoomOut();
        QVERIFY(qAbs(view->scaleFactor() - fitted) < 1e-6);

        // The bound of 40 steps ends the loop if the item is never disabled; the comparison with
        // the limit then fails instead of the test hanging.
        for (int i = 0; i < 40 && itemEnabled(v.window, "ZoomIn"); ++i)
            v.window.zoomIn();
        // The scale must land exactly on the limit, so the last step is cut short rather than
        // skipped when a full one would overshoot.
        QCOMPARE(view->scaleFactor(), VellumView::kMaxScale);
        QVERIFY(!itemEnabled(v.window, "ZoomIn"));
        QVERIFY(itemEnabled(v.window, "ZoomOut"));
        for (int i = 0; i < 40 && itemEnabled(v.window, "ZoomOut"); ++i)
            v.window.zoomOut();
        QCOMPARE(view->scaleFactor(), VellumView::kMinScale);
        QVERIFY(!itemEnabled(v.window, "ZoomOut"));
        QVERIFY(itemEnabled(v.window, "ZoomIn"));
    }

    // Escape works both ways here: it enters full screen from the window and leaves it again.
    void escapeTogglesFullScreenInTheBuiltInDisplay()
    {
        Viewer v;
        v.window.showWindow();
        v.openBuiltIn(v.pdf("three.pdf"));
        VellumView* view = v.vellumView();
        // In full screen the view becomes a window without this parent, so the place is remembered
        // to check that it returns there.
        QWidget* place = view->parentWidget();
        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(view->isInFullScreenMode());
        QVERIFY(view->isWindow());
        QVERIFY(view->windowState() & Qt::WindowFullScreen);
        QTest::keyClick(view, Qt::Key_Escape, Qt::ShiftModifier); // modifiers do not matter
        QVERIFY(!view->isInFullScreenMode());
        QVERIFY(!view->isWindow());
        QCOMPARE(view->parentWidget(), place);
        // Qt hides a widget when it is given a new parent, so being shown again is checked
        // separately from being back in place.
        QVERIFY(!view->isHidden());
        // Keys other than those of full screen and paging do nothing to the view.
        QTest::keyClick(view, Qt::Key_A);
        QTest::keyClick(view, Qt::Key_F);
        QCOMPARE(view->currentPage(), 0);
        QVERIFY(!view->isInFullScreenMode());
    }

    // The overlay with the close button belongs to the toolbar's way into full screen. Escape
    // enters without it, and in both directions makes sure that it is hidden.
    void escapeTogglesFullScreenInTheWebDisplayAndHidesTheOverlay()
    {
        Viewer v;
        v.window.showWindow();
        v.window.OpenPDFContents("id", v.pdf("three.pdf"), "2");
        FullScreenView* web = v.webview();
        // The toolbar's full-screen item: the overlay with its close button shows.
        v.window.toolbar()->itemWithIdentifier("NSToolbarSynchronizeItem")->trigger();
        QVERIFY(web->isInFullScreenMode());
        QVERIFY(web->isWindow());
        QVERIFY(!v.viewer().closeFullScreenView()->isHidden());
        QCOMPARE(v.viewer().closeFullScreenView()->geometry(), QRect(0, 0, 200, 100));
        // Measured within the overlay, the button is centred: 16 + 168 + 16 = 200 across and 25 +
        // 50 + 25 = 100 down.
        QCOMPARE(v.viewer().closeFullScreenBtn()->geometry(), QRect(16, 25, 168, 50));
        QCOMPARE(
            v.viewer().closeFullScreenBtn()->text(),
            QString::fromStdString(QNBundle::mainBundle()->localizedString("VLButtonCloseFullScreen", std::nullopt)));
        QTest::keyClick(web, Qt::Key_Escape);
        QVERIFY(!web->isInFullScreenMode());
        QVERIFY(!web->isWindow());
        QVERIFY(v.viewer().closeFullScreenView()->isHidden());
        QTest::keyClick(web, Qt::Key_Escape);
        QVERIFY(web->isInFullScreenMode());
        QVERIFY(v.viewer().closeFullScreenView()->isHidden()); // Escape always hides the overlay
        QTest::keyClick(web, Qt::Key_Escape);
        QVERIFY(!web->isInFullScreenMode());
        // Back where it was before full screen: directly in the window's central widget.
        QCOMPARE(web->parentWidget(), v.window.window()->centralWidget());
    }

    // Goes in by the window's command and out by a real click, so the button's connection is
    // tested as well as the leaving itself.
    void theOverlayButtonLeavesFullScreen()
    {
        Viewer v;
        v.window.showWindow();
        v.window.OpenPDFContents("id", v.pdf("three.pdf"), "2");
        v.window.enableFullScreen();
        QVERIFY(v.webview()->isInFullScreenMode());
        QTest::mouseClick(v.viewer().closeFullScreenBtn(), Qt::LeftButton);
        QVERIFY(!v.webview()->isInFullScreenMode());
        QVERIFY(v.viewer().closeFullScreenView()->isHidden());
        // A child of a hidden widget does not itself count as hidden, so this shows that the
        // button was hidden on its own account.
        QVERIFY(v.viewer().closeFullScreenBtn()->isHidden());
    }

    void theFullScreenItemTakesTheBuiltInDisplayToFullScreen()
    {
        Viewer v;
        v.window.showWindow();
        v.openBuiltIn(v.pdf("three.pdf"));
        v.window.toolbar()->itemWithIdentifier("NSToolbarSynchronizeItem")->trigger();
        QVERIFY(v.vellumView()->isInFullScreenMode());
        // The same toolbar item serves both displays, and only the one in use may go to full
        // screen.
        QVERIFY(!v.webview()->isInFullScreenMode());
        QTest::keyClick(v.vellumView(), Qt::Key_Escape);
        QVERIFY(!v.vellumView()->isInFullScreenMode());
        // A content opened next in the web display does not show the overlay left from then.
        v.window.toolbar()->itemWithIdentifier("NSToolbarViewModeItem")->trigger();
        v.window.menuItemWithTag(MenuTag::kWebDisplay)->trigger();
        v.window.OpenPDFContents("id", v.pdf("b.pdf"), "2");
        QVERIFY(v.viewer().closeFullScreenView()->isHidden());
    }

    void linkClicksAreIgnored()
    {
        Viewer v;
        v.window.window()->resize(900, 700);
        v.window.showWindow();
        // The whole first page is a link to the last page.
        v.openBuiltIn(v.pdf("link.pdf", {.pages = 3, .linkOnFirstPage = true}));
        QVERIFY(QTest::qWaitForWindowExposed(v.window.window()));
        VellumView* view = v.vellumView();
        QWidget* viewport = view->viewport();
        // The whole page is a link, so both points hit it, and each is tried with a click and a
        // double click.
        for (const QPoint point : {viewport->rect().center(), viewport->rect().center() + QPoint(40, 80)}) {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
        }
        // A jump could be queued rather than done at once; handling the pending events first lets
        // it show up before the page is read.
        QVERIFY(postedEventsProcessed());
        QCOMPARE(view->currentPage(), 0);
        QVERIFY(v.window.isViewerMode());
    }

    void printingCancelledPrintsNothing()
    {
        Viewer v;
        v.window.showWindow();
        v.openBuiltIn(v.pdf("three.pdf"));
        const QString output = v.files.filePath("printed.pdf");
        // Output goes to a file, so anything printed in spite of the cancel would leave a trace
        // that the last check finds.
        v.viewer().printer()->setOutputFormat(QPrinter::PdfFormat);
        v.viewer().printer()->setOutputFileName(output);
        v.window.toolbar()->itemWithIdentifier("Print")->trigger();
        QPrintDialog* dialog = v.viewer().printDialog();
        QVERIFY(dialog);
        // A window-modal dialog is opened without blocking the caller, which is why the test can
        // go on and reject it. Its parent must be the main window for it to block that window.
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->parentWidget(), v.window.window());
        QCOMPARE(dialog->maxPage(), 3);
        dialog->reject();
        // The dialog goes away through the event loop, not inside reject, so the check is repeated
        // until it is gone.
        QTRY_VERIFY(!v.viewer().printDialog());
        QVERIFY(!QFile::exists(output));
    }

    // The dialog's page numbers count from 1. In a document of 4 pages the range 3 to 9 is cut to
    // pages 3 and 4, which gives 2 printed pages.
    void printingConfirmedPrintsWithTheChosenSettings_data()
    {
        // Passed as an int, which the data table knows already, and turned back into the enum
        // where it is used.
        QTest::addColumn<int>("range"); // QPrinter::PrintRange
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("pages");
        QTest::newRow("all pages") << int(QPrinter::AllPages) << 0 << 0 << 4;
        QTest::newRow("pages 2 to 3") << int(QPrinter::PageRange) << 2 << 3 << 2;
        QTest::newRow("pages 3 to 9") << int(QPrinter::PageRange) << 3 << 9 << 2;
        QTest::newRow("current page") << int(QPrinter::CurrentPage) << 0 << 0 << 1;
    }
    // Skips the dialog: the shared printer is set as the dialog would leave it, and the handler of
    // its result is called directly.
    void printingConfirmedPrintsWithTheChosenSettings()
    {
        QFETCH(int, range);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, pages);
        Viewer v;
        v.openBuiltIn(v.pdf("four.pdf", {.pages = 4}));
        v.window.goToNextPage();
        // The settings as the print dialog leaves them in the shared printer.
        QPrinter* printer = v.viewer().printer();
        const QString output = v.files.filePath("printed.pdf");
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(output);
        printer->setPageOrientation(QPageLayout::Landscape);
        printer->setPrintRange(QPrinter::PrintRange(range));
        printer->setFromTo(from, to);
        v.viewer().didEndPrintSheet(QDialog::Accepted);

        // The output is loaded right after the handler returns, so printing has to be finished by
        // then.
        QPdfDocument printed;
        QCOMPARE(printed.load(output), QPdfDocument::Error::None);
        QCOMPARE(printed.pageCount(), pages);
        const QSizeF size = printed.pagePointSize(0);
        // The samples are upright, so a first page wider than it is high can only come from the
        // orientation set on the printer.
        QVERIFY2(size.width() > size.height(), "printed in the orientation chosen");
        // Something was drawn: the page is not blank.
        const QImage image = printed.render(0, QSize(200, 140));
        // Looks at the pixel in the middle of the 200 by 140 image.
        QVERIFY(image.pixelColor(100, 70) != QColor(Qt::white));
    }

    // ---- Resuming where the reader left

    void reopeningShowsThePageLeft_data()
    {
        // Two displays times four ways of leaving give eight rows, each named after both parts.
        QTest::addColumn<int>("display");
        QTest::addColumn<QString>("closing");
        for (const int display : {MenuTag::kBuiltInDisplay, MenuTag::kWebDisplay}) {
            const char* name = display == MenuTag::kBuiltInDisplay ? "built-in" : "web";
            for (const char* closing : {"back to the library", "another content", "window closed", "window restarted"})
                QTest::addRow("%s, %s", name, closing) << display << QString(closing);
        }
    }
    // The window is held by a pointer, because one of the rows has to destroy it and build
    // another. The library and the files are declared before it, so they outlast both windows.
    void reopeningShowsThePageLeft()
    {
        QFETCH(int, display);
        QFETCH(QString, closing);
        LibraryFixture library;
        QTemporaryDir files;
        const QString book = files.filePath("book.pdf");
        const QString other = files.filePath("other.pdf");
        SamplePdf::write(book.toStdString(), {.pages = 12});
        SamplePdf::write(other.toStdString(), {.pages = 5});
        const QString bookId = "0123456789abcdef0123456789abcdef";
        auto window = std::make_unique<MyWindowController>();
        // Chooses the display again on each opening, since a new window would otherwise start with
        // its default one.
        const auto open = [&](const QString& id, const QString& path) {
            window->menuItemWithTag(display)->trigger();
            window->OpenPDFContents(id, path, "2");
        };
        // The two displays are reached differently: the web view by its object name within the
        // window, the built-in one through its controller, which exists only after a content has
        // opened there.
        const auto page = [&] {
            if (display == MenuTag::kWebDisplay)
                return window->window()->findChild<FullScreenView*>("webview")->currentPage();
            return window->viewerMode()->vellumViewController()->GetVellumView()->currentPage();
        };
        window->window()->resize(900, 700);
        window->showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        open(bookId, book);
        QCOMPARE(page(), 0);
        // The field counts from 1, so typing 8 leads to the same page as goToPage(7) in the web
        // display.
        if (display == MenuTag::kBuiltInDisplay)
            window->viewerMode()->pageNumberField()->field()->setText("8");
        if (display == MenuTag::kBuiltInDisplay)
            QTest::keyClick(window->viewerMode()->pageNumberField()->field(), Qt::Key_Return);
        else
            window->window()->findChild<FullScreenView*>("webview")->goToPage(7);
        QCOMPARE(page(), 7);

        if (closing == "back to the library") {
            window->viewModeAction();
        } else if (closing == "another content") {
            open("another", other);
            QCOMPARE(page(), 0); // a content never read starts at its first page
        } else {
            // Closing must keep the page by itself, as there is no step back to the library first.
            // In the row "window closed" the same controller then opens the book again.
            window->window()->close();
            if (closing == "window restarted") {
                // The old window is destroyed before the new one is made; a plain assignment would
                // build the new one first, while the old one still lived. The page can then only
                // come from what was stored.
                window.reset();
                window = std::make_unique<MyWindowController>();
                window->window()->resize(900, 700);
                window->showWindow();
                QVERIFY(QTest::qWaitForWindowExposed(window->window()));
            }
        }
        // Opened under the same ID, which is what the position is kept by.
        open(bookId, book);
        QCOMPARE(page(), 7);
    }

    void theWebDisplayKeepsThePageScrolledTo()
    {
        // The reader scrolls rather than pages in the web display; a new window width lays the
        // pages out again and must not move the reader elsewhere.
        Viewer v;
        v.window.window()->resize(900, 700);
        v.window.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(v.window.window()));
        v.window.OpenPDFContents("id", v.pdf("ten.pdf", {.pages = 10}), "2");
        QScrollBar* bar = v.webview()->verticalScrollBar();
        // The bar has no range until the pages are laid out, so setting its value earlier would
        // leave it at 0.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        const int scrolledTo = v.webview()->currentPage();
        // Half of the way through ten pages falls near the middle; the range from 3 to 6 leaves
        // room for margins and the window's height.
        QVERIFY(scrolledTo >= 3 && scrolledTo <= 6);
        v.window.window()->resize(1000, 760);
        // Waits until the new width has reached the view, because only then have the pages been
        // laid out again.
        QTRY_COMPARE(v.webview()->width(), v.window.window()->centralWidget()->width());
        QCOMPARE(v.webview()->currentPage(), scrolledTo);
        v.window.viewModeAction();
        v.window.OpenPDFContents("id", v.pdf("ten.pdf", {.pages = 10}), "2");
        QCOMPARE(v.webview()->currentPage(), scrolledTo);
        // The page number alone could be right while the view still stood at the top, so the
        // scroll bar is checked too.
        QVERIFY(bar->value() > 0);
    }

    // Damage of any kind leads to the first page instead of an error, while a page past the end is
    // cut to the last one, index 3 of four pages.
    void keptPositionsSurviveDamageAndStayBounded_data()
    {
        QTest::addColumn<QByteArray>("sideFile");
        QTest::addColumn<int>("expectedPage"); // of the four-page document, counted from 0
        QTest::newRow("no file") << QByteArray() << 0;
        QTest::newRow("not JSON") << QByteArray("{\"0123456789abcdef0123456789abcdef\": {\"pa") << 0;
        QTest::newRow("a JSON array") << QByteArray("[1, 2, 3]") << 0;
        QTest::newRow("page not a number") << QByteArray(R"({"0123456789abcdef0123456789abcdef": {"page": "2"}})") << 0;
        QTest::newRow("negative page") << QByteArray(R"({"0123456789abcdef0123456789abcdef": {"page": -4}})") << 0;
        // The number does not fit into 32 bits, so it has to be limited before it is narrowed to
        // an int, or it could turn into some unrelated page.
        QTest::newRow("page beyond the end")
            << QByteArray(R"({"0123456789abcdef0123456789abcdef": {"page": 2000000000000}})") << 3;
        // Well-formed JSON with a usable page 2, but the filler takes it past 256 KiB. Page 0 is
        // expected because the whole file is passed over for its size.
        QTest::newRow("too large") << QByteArray(R"({"0123456789abcdef0123456789abcdef": {"page": 2}, "x": ")") +
                                          QByteArray(256 * 1024, 'x') + "\"}"
                                   << 0;
        QTest::newRow("kept page") << QByteArray(R"({"0123456789abcdef0123456789abcdef": {"page": 2}})") << 2;
    }
    void keptPositionsSurviveDamageAndStayBounded()
    {
        QFETCH(QByteArray, sideFile);
        QFETCH(int, expectedPage);
        Viewer v;
        const ReadingPositions positions = ReadingPositions::forLibrary();
        QVERIFY(!positions.filePath().isEmpty());
        // Positions an earlier version kept are taken over from its file.
        if (!sideFile.isNull()) {
            // The file object ends with this block, which closes it and writes the bytes out
            // before the viewer looks for them.
            QFile file(positions.legacyFilePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(sideFile);
        }
        v.openBuiltIn(v.pdf("four.pdf", {.pages = 4}));
        QCOMPARE(v.vellumView()->currentPage(), expectedPage);
        // Leaving keeps the page in the reading state.
        v.window.goToPreviousPage();
        v.window.viewModeAction();
        // Paging back once makes the kept page differ from the one read: 3 becomes 2, and 2
        // becomes 1. From page 0 there is no way back, hence the lower bound.
        QCOMPARE(positions.pageOf("0123456789abcdef0123456789abcdef"), std::optional(std::max(expectedPage - 1, 0)));
        // Hidden files are listed as well, so a temporary file left beside the finished one would
        // be found.
        QCOMPARE(QDir(QFileInfo(positions.filePath()).path()).entryList({"reading-state*"}, QDir::Files | QDir::Hidden),
                 (QStringList{"reading-state.json", "reading-state.json.lock"})); // written whole, no leftovers
    }

    void keptPositionsAreAllKeptAndIdsBounded()
    {
        LibraryFixture library;
        const ReadingPositions positions = ReadingPositions::forLibrary();
        // More contents than the earlier file's cap of 500: a position is kept for every one.
        const int total = 520;
        // Each page equals the number in its ID, so a mix-up between entries would show in the
        // checks below.
        for (int i = 0; i < total; ++i)
            positions.remember(QString("id-%1").arg(i), i);
        QCOMPARE(positions.pageOf("id-0"), std::optional<int>(0));
        QCOMPARE(positions.pageOf(QString("id-%1").arg(total - 1)), std::optional<int>(total - 1));
        // Page 20 was kept for this ID in the loop; remembering again replaces it.
        positions.remember("id-20", 21);
        QCOMPARE(positions.pageOf("id-20"), std::optional<int>(21));
        // An ID no store gives is not kept.
        const QString huge(ReadingPositions::kMaxIdLength + 1, 'a');
        positions.remember(huge, 3);
        positions.remember(QString(), 3);
        QCOMPARE(positions.pageOf(huge), std::nullopt);
        QCOMPARE(positions.pageOf(QString()), std::nullopt);
    }

    void anUnwritableSideFileNeverStopsTheReader()
    {
        Viewer v;
        const QString path = ReadingPositions::forLibrary().filePath();
        // A folder at that path makes writing fail whatever the user's rights are, which a
        // write-protected file would not.
        QVERIFY(QDir().mkpath(path)); // a folder where the file belongs: it cannot be written
        v.openBuiltIn(v.pdf("four.pdf", {.pages = 4}));
        v.window.goToNextPage();
        v.window.viewModeAction();
        QVERIFY(!v.window.isViewerMode());
        v.openBuiltIn(v.pdf("four.pdf", {.pages = 4}));
        // The reader had left at index 1. With nothing stored the content starts at its first
        // page, and neither leaving nor opening fails.
        QCOMPARE(v.vellumView()->currentPage(), 0);
    }

    // ---- Page indicator and the go-to-page field

    void thePageIndicatorFollowsThePage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("texts"); // at pages 1, 12 and 13
        QTest::newRow("English") << "en" << QStringList{"page 1 of 40", "page 12 of 40", "page 13 of 40"};
        QTest::newRow("Japanese") << "ja"
                                  << QStringList{u"1 / 40 ページ"_qs, u"12 / 40 ページ"_qs, u"13 / 40 ページ"_qs};
    }
    void thePageIndicatorFollowsThePage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, texts);
        // Set before the window is built, so that its texts are made in this language, and undone
        // when the test ends.
        ScopedEnv languageSetting("LANGUAGE", language.toStdString());
        Viewer v;
        v.openBuiltIn(v.pdf("forty.pdf", {.pages = 40}));
        PageNumberField* field = v.viewer().pageNumberField();
        QVERIFY(field);
        QCOMPARE(v.window.toolbar()->indexOfItem("PageNumber"), 11);
        QCOMPARE(field->indicator()->text(), texts[0]);
        // Moves the view itself, without a window command, to show that the indicator listens to
        // the view. The index 11 reads as page 12.
        v.vellumView()->goToPage(11);
        QCOMPARE(field->indicator()->text(), texts[1]);
        v.window.goToNextPage();
        QCOMPARE(field->indicator()->text(), texts[2]);
        // Back in the library the indicator leaves with the other viewer items.
        v.window.viewModeAction();
        QCOMPARE(v.window.toolbar()->itemIdentifiers(), kLibraryToolbar);
        // The field is removed together with its toolbar item, so code that asks for it in library
        // mode gets null.
        QVERIFY(!v.viewer().pageNumberField());
    }

    // Whole numbers are accepted and limited to the document, so 11 of 10 pages leads to index 9
    // and -5 to index 0. Anything that is not entirely a number, apart from spaces around it, is
    // refused and the page stays.
    void theGoToPageFieldGoesClampsOrRefuses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("expectedPage"); // counted from 0; the start is page 2 (index 1)
        QTest::addColumn<bool>("refused");
        QTest::newRow("a page") << "7" << 6 << false;
        QTest::newRow("spaces around") << " 3 " << 2 << false;
        QTest::newRow("the last page") << "10" << 9 << false;
        QTest::newRow("beyond the end: the last page") << "11" << 9 << false;
        QTest::newRow("huge: the last page") << "999999999" << 9 << false;
        QTest::newRow("zero: the first page") << "0" << 0 << false;
        QTest::newRow("negative: the first page") << "-5" << 0 << false;
        QTest::newRow("not a number") << "seven" << 1 << true;
        QTest::newRow("a number with text") << "7a" << 1 << true;
        QTest::newRow("a fraction") << "2.5" << 1 << true;
        QTest::newRow("nothing") << "" << 1 << true;
    }
    void theGoToPageFieldGoesClampsOrRefuses()
    {
        QFETCH(QString, typed);
        QFETCH(int, expectedPage);
        QFETCH(bool, refused);
        Viewer v;
        v.window.showWindow();
        v.openBuiltIn(v.pdf("ten.pdf", {.pages = 10}));
        // Starting on index 1 tells a refusal, which stays there, from a jump to the first page at
        // index 0.
        v.window.goToNextPage();
        PageNumberField* field = v.viewer().pageNumberField();
        QLineEdit* edit = field->field();
        edit->setFocus();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(v.vellumView()->currentPage(), expectedPage);
        QCOMPARE(field->isRefused(), refused);
        QCOMPARE(field->indicator()->text(), QString("page %1 of 10").arg(expectedPage + 1));
        if (refused) {
            QCOMPARE(edit->text(), typed); // kept, to be corrected
            // The refusal is shown to the reader through a style sheet set on the field.
            QVERIFY(!edit->styleSheet().isEmpty());
            QTest::keyClick(edit, Qt::Key_4); // editing ends the refusal
            QVERIFY(!field->isRefused());
        } else {
            // An accepted entry is cleared, which leaves the field ready for the next number.
            QVERIFY(edit->text().isEmpty());
        }
    }

    void theGoToPageFieldWaitsForADocument()
    {
        Viewer v;
        const QString path = v.files.filePath("broken.pdf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a pdf");
        file.close();
        v.openBuiltIn(path);
        PageNumberField* field = v.viewer().pageNumberField();
        QVERIFY(field->indicator()->text().isEmpty());
        QVERIFY(!field->field()->isEnabled());
        field->field()->setText("3");
        // The signal is emitted by hand, since a disabled field takes no key presses.
        emit field->field()->returnPressed(); // no pages: nothing to go to, no failure
        QCOMPARE(v.vellumView()->currentPage(), 0);
    }

    // ---- Keyboard and accessible names

    void viewerKeysPage_data()
    {
        QTest::addColumn<int>("display");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expectedPage"); // counted from 0; the start is page index 2
        // In the built-in display with the page fitted, Up and Down turn pages just as the other
        // keys do, since there is nothing to scroll.
        for (const auto& [key, name, page] :
             std::initializer_list<std::tuple<int, const char*, int>>{{Qt::Key_PageDown, "Page Down", 3},
                                                                      {Qt::Key_PageUp, "Page Up", 1},
                                                                      {Qt::Key_Right, "Right", 3},
                                                                      {Qt::Key_Left, "Left", 1},
                                                                      {Qt::Key_Down, "Down", 3},
                                                                      {Qt::Key_Up, "Up", 1},
                                                                      {Qt::Key_Home, "Home", 0},
                                                                      {Qt::Key_End, "End", 4}})
            QTest::addRow("built-in, %s", name) << MenuTag::kBuiltInDisplay << key << page;
        // The cast is needed because the column holds int, and the data table does not accept the
        // enum type in its place.
        QTest::addRow("web, Home") << MenuTag::kWebDisplay << int(Qt::Key_Home) << 0;
        QTest::addRow("web, End") << MenuTag::kWebDisplay << int(Qt::Key_End) << 4;
    }
    // Index 2 is the middle of five pages, so each key has room to move, and Home and End cannot
    // be mistaken for a single step.
    void viewerKeysPage()
    {
        QFETCH(int, display);
        QFETCH(int, key);
        QFETCH(int, expectedPage);
        Viewer v;
        v.window.window()->resize(900, 700);
        v.window.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(v.window.window()));
        v.window.menuItemWithTag(display)->trigger();
        v.window.OpenPDFContents("id", v.pdf("five.pdf", {.pages = 5}), "2");
        if (display == MenuTag::kBuiltInDisplay) {
            v.vellumView()->goToPage(2);
            QTest::keyClick(v.vellumView(), Qt::Key(key));
            QCOMPARE(v.vellumView()->currentPage(), expectedPage);
        } else {
            v.webview()->goToPage(2);
            QTest::keyClick(v.webview(), Qt::Key(key));
            QCOMPARE(v.webview()->currentPage(), expectedPage);
        }
    }

    // Down scrolls as long as the page reaches below the viewport, and turns the page only from
    // the foot.
    void upAndDownScrollAZoomedPageBeforePaging()
    {
        Viewer v;
        v.window.window()->resize(900, 700);
        v.window.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(v.window.window()));
        v.openBuiltIn(v.pdf("three.pdf"));
        VellumView* view = v.vellumView();
        for (int i = 0; i < 3; ++i)
            v.window.zoomIn();
        QScrollBar* bar = view->verticalScrollBar();
        // Three zoom steps make the page taller than the viewport; the range of the bar shows when
        // the layout has caught up.
        QTRY_VERIFY(bar->maximum() > 0);
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->currentPage(), 0);
        // Both checks are needed: the page stayed, and the key still did something.
        QVERIFY(bar->value() > 0);
        bar->setValue(bar->maximum());
        QTest::keyClick(view, Qt::Key_Down); // at the foot of the page: the next one
        QCOMPARE(view->currentPage(), 1);
    }

    void shortcutsPrintAndToggleFullScreen()
    {
        Viewer v;
        v.window.showWindow();
        // Qt matches window shortcuts only in the active window, so without this the checks that
        // nothing happens would pass for the wrong reason.
        QVERIFY(QTest::qWaitForWindowActive(v.window.window()));
        QWidget* window = v.window.window();
        // In the library the viewer's shortcuts do nothing.
        QTest::keySequence(window, QKeySequence::Print);
        QTest::keyClick(window, Qt::Key_F11);
        QVERIFY(!v.viewer().printDialog());
        QVERIFY(!v.webview()->isInFullScreenMode());

        v.openBuiltIn(v.pdf("three.pdf"));
        QTest::keySequence(v.vellumView(), QKeySequence(Qt::CTRL | Qt::Key_P));
        // The dialog must be gone before full screen is tried, since it blocks its window while it
        // is open.
        QTRY_VERIFY(v.viewer().printDialog());
        v.viewer().printDialog()->reject();
        QTRY_VERIFY(!v.viewer().printDialog());

        QTest::keyClick(v.vellumView(), Qt::Key_F11);
        QVERIFY(v.vellumView()->isInFullScreenMode());
        // The shortcut has to work from the view itself as well, because the main window no longer
        // receives its keys.
        QTest::keyClick(v.vellumView(), Qt::Key_F11); // the view is a window of its own now
        QVERIFY(!v.vellumView()->isInFullScreenMode());

        // The web display: F11 from anywhere in the window, the overlay as with the toolbar.
        v.window.viewModeAction();
        v.window.menuItemWithTag(MenuTag::kWebDisplay)->trigger();
        v.window.OpenPDFContents("id", v.pdf("b.pdf"), "2");
        QTest::keySequence(v.webview(), QKeySequence::Print); // no print in the web display
        QVERIFY(!v.viewer().printDialog());
        window->activateWindow(); // full screen, left, may have left no window active
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_F11);
        QVERIFY(v.webview()->isInFullScreenMode());
        QVERIFY(!v.viewer().closeFullScreenView()->isHidden());
        QTest::keyClick(v.webview(), Qt::Key_F11);
        QVERIFY(!v.webview()->isInFullScreenMode());
        QVERIFY(v.viewer().closeFullScreenView()->isHidden());
    }

    void everyViewerToolbarItemHasANameAndATip_data()
    {
        QTest::addColumn<int>("display");
        QTest::newRow("built-in display") << MenuTag::kBuiltInDisplay;
        QTest::newRow("web display") << MenuTag::kWebDisplay;
    }
    // Goes through the items actually in the toolbar, so an item added later is checked too; its
    // count below then has to be raised.
    void everyViewerToolbarItemHasANameAndATip()
    {
        QFETCH(int, display);
        Viewer v;
        v.window.showWindow();
        v.window.menuItemWithTag(display)->trigger();
        v.window.OpenPDFContents("id", v.pdf("three.pdf"), "2");
        QToolBar* bar = v.window.toolbar()->bar();
        int named = 0;
        for (const ToolbarItem* item : v.window.toolbar()->items()) {
            const QString identifier = item->itemIdentifier();
            // Separators and spaces have nothing to name. The flexible space is caught by the word
            // "Space" in its identifier.
            if (identifier.contains("Separator") || identifier.contains("Space"))
                continue;
            QWidget* widget = bar->widgetForAction(item->action());
            QVERIFY2(widget, qPrintable(identifier));
            // Asks the accessibility interface of the widget in the bar, which is what a screen
            // reader meets, rather than the item's own label.
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY2(accessible && !accessible->text(QAccessible::Name).isEmpty(), qPrintable(identifier));
            QVERIFY2(!widget->toolTip().isEmpty(), qPrintable(identifier));
            ++named;
        }
        // The built-in toolbar has 12 items and the web one 6; without the separator and the
        // space, 10 and 4 remain. The count also keeps the loop from passing by skipping
        // everything.
        QCOMPARE(named, display == MenuTag::kBuiltInDisplay ? 10 : 4);
        if (display == MenuTag::kBuiltInDisplay) {
            // The field sits inside the item's widget and takes the focus itself, so it needs a
            // name and a tip of its own.
            QLineEdit* edit = v.viewer().pageNumberField()->field();
            QVERIFY(!edit->accessibleName().isEmpty());
            QVERIFY(!edit->toolTip().isEmpty());
        }
    }
};

QTEST_MAIN(ViewerTest)
#include "ViewerTest.moc"
#include "window/MenuTag.h"
