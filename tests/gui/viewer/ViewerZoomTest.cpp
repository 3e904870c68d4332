/*
 * Drives the viewer window with key presses, wheel events and menu items, then checks the zoom the
 * built-in PDF view ends up with. The first three tests cover zooming while a document is open.
 * The last two cover the zoom stored with the reading position, both across openings and when read
 * from a file written by hand. Each test run builds its own Viewer and compares through sameZoom,
 * since a scale only counts in one of the modes.
 */
#include <QAction>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>
#include <optional>

#include "tests/gui/viewer/ViewerFixture.h"
#include "viewer/PageZoom.h"
#include "viewer/ReadingPositions.h"
#include "viewer/ZoomMenu.h"

// QTest columns carry their values by meta type, so both types must be registered before addColumn
// and QFETCH use them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(PageZoom)
Q_DECLARE_METATYPE(std::optional<PageZoom>)

namespace {

// Key of the stored reading position. A test that reopens the book must pass the same id, and the
// hand-written file uses it as its JSON key.
const QString kBookId = "0123456789abcdef0123456789abcdef";

bool sameZoom(const PageZoom& actual, const PageZoom& expected)
{
    // The scale is ignored in the fit modes. Scales are compared with a relative tolerance, as 2 *
    // sqrt(2) may be rounded differently on its way through the view.
    return actual.mode == expected.mode &&
           (actual.mode != PageZoom::Mode::Scale || qFuzzyCompare(actual.scale, expected.scale));
}

// Gives QVERIFY2 the actual zoom to print when a comparison fails.
QByteArray describe(const PageZoom& zoom)
{
    if (zoom.mode == PageZoom::Mode::Scale)
        return "scale " + QByteArray::number(zoom.scale);
    return zoom.mode == PageZoom::Mode::FitWidth ? "fit width" : "fit page";
}

// The point of the page under `at` (viewport pixels), in points of the page.
QPointF pagePointAt(VellumView& view, QPoint at)
{
    const qreal scale = view.scaleFactor();
    // Scroll offset plus viewport position is the place in the zoomed content, and dividing by the
    // scale undoes the zoom: offset 300, pointer at 200 and scale 2 give 250.
    return QPointF(view.horizontalScrollBar()->value() + at.x(), view.verticalScrollBar()->value() + at.y()) / scale;
}

// Sends one wheel event straight to the viewport, so its effect can be checked on return. 120
// eighths of a degree are one notch of a common mouse wheel; positive values zoom in when Ctrl is
// held.
void turnWheel(VellumView& view, QPoint at, int eighthsOfADegree, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, eighthsOfADegree), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
}

} // namespace

class ViewerZoomTest : public QObject {
    Q_OBJECT
private slots:
    void zoomKeysAndFitItems_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<PageZoom>("expected");
        QTest::addColumn<bool>("inFullScreen");
        // Two steps double the scale. From the starting scale 2, one step in gives about 2.83 and
        // one step out about 1.41.
        const qreal step = std::sqrt(2.0);
        for (const bool fullScreen : {false, true}) {
            const char* where = fullScreen ? "full screen" : "window";
            QTest::addRow("Ctrl+= zooms in, %s", where)
                << QKeySequence(Qt::CTRL | Qt::Key_Equal) << PageZoom::atScale(2 * step) << fullScreen;
            QTest::addRow("Ctrl+- zooms out, %s", where)
                << QKeySequence(Qt::CTRL | Qt::Key_Minus) << PageZoom::atScale(2 / step) << fullScreen;
            QTest::addRow("Ctrl+0 actual size, %s", where)
                << QKeySequence(Qt::CTRL | Qt::Key_0) << PageZoom::atScale(1) << fullScreen;
            QTest::addRow("Ctrl+8 fit width, %s", where)
                << QKeySequence(Qt::CTRL | Qt::Key_8) << PageZoom::fitWidth() << fullScreen;
            QTest::addRow("Ctrl+9 fit page, %s", where)
                << QKeySequence(Qt::CTRL | Qt::Key_9) << PageZoom::fitPage() << fullScreen;
        }
    }
    void zoomKeysAndFitItems()
    {
        QFETCH(QKeySequence, key);
        QFETCH(PageZoom, expected);
        QFETCH(bool, inFullScreen);
        Viewer v;
        v.window.window()->resize(900, 700);
        v.window.showWindow();
        // Shortcuts are only delivered to an active window, so being exposed would not be enough
        // here.
        QVERIFY(QTest::qWaitForWindowActive(v.window.window()));
        v.openBuiltIn(v.pdf("three.pdf"));
        VellumView* view = v.vellumView();
        // No row expects scale 2, so a key that did nothing would fail the test.
        view->setPageZoom(PageZoom::atScale(2));
        if (inFullScreen) {
            view->fullScreenEnable();
            QVERIFY(QTest::qWaitForWindowActive(view));
        }

        // In full screen the view is the active window and must answer the keys itself.
        QTest::keySequence(inFullScreen ? static_cast<QWidget*>(view) : v.window.window(), key);
        QVERIFY2(sameZoom(view->pageZoom(), expected), describe(view->pageZoom()));
        const ZoomMenu* menu = v.viewer().zoomMenu();
        // After a row that ends in a plain scale, neither fit item may stay checked.
        QCOMPARE(menu->fitWidthItem()->isChecked(), expected.mode == PageZoom::Mode::FitWidth);
        QCOMPARE(menu->fitPageItem()->isChecked(), expected.mode == PageZoom::Mode::FitPage);
        QCOMPARE(view->isInFullScreenMode(), inFullScreen); // the keys leave full screen alone
        view->fullScreenDisable();
    }

    void zoomItemsFollowWhatTheDisplayCanDo()
    {
        Viewer v;
        v.window.window()->resize(900, 700);
        v.window.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(v.window.window()));
        const ZoomMenu* menu = v.viewer().zoomMenu();
        QVERIFY(v.window.viewMenu()->actions().contains(menu->menu()->menuAction()));
        const QList<QAction*> items = {menu->zoomInItem(), menu->zoomOutItem(), menu->actualSizeItem(),
                                       menu->fitWidthItem(), menu->fitPageItem()};
        // Reads the states afresh at each call, in the order of items, so that they can be
        // compared as one list.
        const auto enabled = [&] {
            QList<bool> states;
            for (const QAction* item : items)
                states << item->isEnabled();
            return states;
        };
        for (const QAction* item : items)
            QVERIFY2(!item->text().isEmpty() && !item->shortcut().isEmpty(), qPrintable(item->objectName()));
        QCOMPARE(enabled(), QList<bool>(5, false)); // the library

        v.window.OpenPDFContents("id", v.pdf("web.pdf"), "2"); // the web display
        QCOMPARE(enabled(), QList<bool>(5, false));

        v.window.viewModeAction();
        v.openBuiltIn(v.pdf("three.pdf"));
        QCOMPARE(enabled(), QList<bool>(5, true));
        v.vellumView()->setPageZoom(PageZoom::atScale(VellumView::kMaxScale)); // the view tells the menu
        // At the largest scale only zooming in is off. The extra parentheses keep the macro from
        // splitting the list at its commas.
        QCOMPARE(enabled(), (QList<bool>{false, true, true, true, true}));

        v.window.viewModeAction();
        QCOMPARE(enabled(), QList<bool>(5, false));
        menu->zoomOutItem()->trigger(); // nothing to zoom: nothing happens
    }

    void ctrlAndTheWheelZoomAroundThePointer()
    {
        Viewer v;
        v.window.window()->resize(900, 700);
        v.window.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(v.window.window()));
        v.openBuiltIn(v.pdf("three.pdf"));
        VellumView& view = *v.vellumView();
        view.setPageZoom(PageZoom::atScale(2));
        // The scroll ranges may be updated later than the zoom. Both must be above zero, or the
        // view could not scroll to hold the point under the pointer.
        QTRY_VERIFY(view.verticalScrollBar()->maximum() > 0 && view.horizontalScrollBar()->maximum() > 0);
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 3);
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 3);
        // Away from the centre and the corners, so zooming around one of those would shift the
        // point and be noticed.
        const QPoint pointer(view.viewport()->width() * 2 / 3, view.viewport()->height() / 4);

        const QPointF under = pagePointAt(view, pointer);
        turnWheel(view, pointer, 2 * 120, Qt::ControlModifier);
        QVERIFY(view.scaleFactor() > 2);
        QCOMPARE(view.zoomMode(), QPdfView::ZoomMode::Custom);
        // Scroll bars hold whole pixels, so the point cannot be met exactly; above scale 2 a pixel
        // is less than half a point.
        QVERIFY(QLineF(pagePointAt(view, pointer), under).length() < 1); // the same point, within a point

        // Four notches back after two forward end below the starting scale.
        turnWheel(view, pointer, -4 * 120, Qt::ControlModifier);
        QVERIFY(view.scaleFactor() < 2);
        const qreal scale = view.scaleFactor();
        turnWheel(view, pointer, -120, Qt::NoModifier); // a plain wheel scrolls, it does not zoom
        QCOMPARE(view.scaleFactor(), scale);
        // Far more notches than the range needs, so the later ones also check that the scale stays
        // at the limit.
        for (int i = 0; i < 100; ++i)
            turnWheel(view, pointer, -120, Qt::ControlModifier);
        QCOMPARE(view.scaleFactor(), VellumView::kMinScale);
    }

    // ---- The zoom kept with the reading position

    void theZoomIsKeptPerContent_data()
    {
        QTest::addColumn<PageZoom>("zoom");
        QTest::newRow("a scale") << PageZoom::atScale(2);
        QTest::newRow("fit width") << PageZoom::fitWidth();
        QTest::newRow("fit page") << PageZoom::fitPage();
    }
    void theZoomIsKeptPerContent()
    {
        QFETCH(PageZoom, zoom);
        Viewer v;
        const QString book = v.pdf("book.pdf", {.pages = 6});
        const QString other = v.pdf("other.pdf");
        v.openBuiltIn(book, "2", kBookId);
        v.vellumView()->goToPage(4);
        v.vellumView()->setPageZoom(zoom);

        // Opened straight over the book, without leaving the display first, so the book's page and
        // zoom must be stored on this path too.
        v.openBuiltIn(other, "2", "other");
        QVERIFY(sameZoom(v.vellumView()->pageZoom(), PageZoom::fitPage())); // never read: fitted
        // Differs from the zoom of each row, so a mix-up between the two documents would show.
        v.vellumView()->setPageZoom(PageZoom::atScale(0.5));
        v.window.viewModeAction();

        v.openBuiltIn(book, "2", kBookId);
        QCOMPARE(v.vellumView()->currentPage(), 4);
        QVERIFY2(sameZoom(v.vellumView()->pageZoom(), zoom), describe(v.vellumView()->pageZoom()));
        v.openBuiltIn(other, "2", "other");
        QVERIFY(sameZoom(v.vellumView()->pageZoom(), PageZoom::atScale(0.5)));

        // Read in the web display meanwhile: the page moves on, the built-in display's zoom stays.
        v.window.viewModeAction();
        v.window.menuItemWithTag(MenuTag::kWebDisplay)->trigger();
        v.window.OpenPDFContents(kBookId, book, "2");
        // Page 1 instead of 4 tells the position stored by the web display from the earlier one.
        v.webview()->goToPage(1);
        v.window.viewModeAction();
        v.openBuiltIn(book, "2", kBookId);
        QCOMPARE(v.vellumView()->currentPage(), 1);
        QVERIFY(sameZoom(v.vellumView()->pageZoom(), zoom));
    }

    // "kept" is what ReadingPositions reads from the entry, empty if the zoom is absent or
    // unusable; "shown" is what the view then uses.
    void keptZoomsFromOlderOrDamagedFiles_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<std::optional<PageZoom>>("kept");
        QTest::addColumn<PageZoom>("shown");
        QTest::newRow("older file, page only")
            << QByteArray(R"({"page": 2})") << std::optional<PageZoom>() << PageZoom::fitPage();
        QTest::newRow("fit width") << QByteArray(R"({"page": 2, "zoom": "fitWidth"})")
                                   << std::optional(PageZoom::fitWidth()) << PageZoom::fitWidth();
        QTest::newRow("a scale") << QByteArray(R"({"page": 2, "zoom": 1.5})") << std::optional(PageZoom::atScale(1.5))
                                 << PageZoom::atScale(1.5);
        // The stored value is read back unchanged and only limited when shown: 1e300 is kept, but
        // the view displays kMaxScale.
        QTest::newRow("a scale beyond the limit")
            << QByteArray(R"({"page": 2, "zoom": 1e300})") << std::optional(PageZoom::atScale(1e300))
            << PageZoom::atScale(VellumView::kMaxScale);
        QTest::newRow("a negative scale")
            << QByteArray(R"({"page": 2, "zoom": -3})") << std::optional<PageZoom>() << PageZoom::fitPage();
        QTest::newRow("an unknown name") << QByteArray(R"({"page": 2, "zoom": "fitEverything"})")
                                         << std::optional<PageZoom>() << PageZoom::fitPage();
        QTest::newRow("an object") << QByteArray(R"({"page": 2, "zoom": {"scale": 2}})") << std::optional<PageZoom>()
                                   << PageZoom::fitPage();
    }
    void keptZoomsFromOlderOrDamagedFiles()
    {
        QFETCH(QByteArray, entry);
        QFETCH(std::optional<PageZoom>, kept);
        QFETCH(PageZoom, shown);
        Viewer v;
        const ReadingPositions positions = ReadingPositions::forLibrary();
        QFile file(positions.legacyFilePath()); // as an earlier version kept it
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"" + kBookId.toLatin1() + "\": " + entry + "}");
        // Closing flushes the entry to disk before it is read below.
        file.close();

        // Holds for each row: an unusable zoom must not cost the reader the page.
        QCOMPARE(positions.pageOf(kBookId), std::optional(2));
        QCOMPARE(positions.zoomOf(kBookId).has_value(), kept.has_value());
        // The check above made sure both sides agree on having a value, so neither dereference
        // meets an empty optional.
        if (kept)
            QVERIFY(sameZoom(*positions.zoomOf(kBookId), *kept));
        // Four pages, so that the stored page 2 exists.
        v.openBuiltIn(v.pdf("four.pdf", {.pages = 4}), "2", kBookId);
        QCOMPARE(v.vellumView()->currentPage(), 2);
        QVERIFY2(sameZoom(v.vellumView()->pageZoom(), shown), describe(v.vellumView()->pageZoom()));
    }
};

// Supplies main() with the application object the widgets need. The moc output is included because
// the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(ViewerZoomTest)
#include "ViewerZoomTest.moc"
#include "window/MenuTag.h"
