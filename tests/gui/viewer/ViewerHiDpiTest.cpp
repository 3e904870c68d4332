/*
 * Checks that pages are rendered in device pixels, not logical ones, when the screen ratio is 2.
 * The first test calls PageImages::render() directly and compares sizes and pixels; the others
 * open a document in a window and compare the image the VellumView holds with the space the page
 * takes on screen. All of them depend on main(), which sets the scale factor before the
 * application object exists.
 */
#include <QApplication>
#include <QPdfDocument>
#include <QtTest>

#include "tests/gui/viewer/ViewerFixture.h"
#include "viewer/PageImages.h"
#include "viewer/PageSpread.h"

// Makes the type known to Qt's meta-type system, which the "spread" column and QFETCH below rely
// on.
Q_DECLARE_METATYPE(PageSpread)

// Runs with Qt scaling every screen by 2, as on a high-density display.
class ViewerHiDpiTest : public QObject {
    Q_OBJECT
private slots:
    void aPageRendersAtTheRatioGiven()
    {
        QTemporaryDir files;
        const QString path = files.filePath("page.pdf");
        SamplePdf::write(path.toStdString(), {.pages = 1});
        QPdfDocument document;
        QCOMPARE(document.load(path), QPdfDocument::Error::None);
        // Sizes are passed in logical units and multiplied by the ratio: at ratio 2 the image has
        // 600 x 848 pixels, which divided by 2 gives 300 x 424 again.
        const QSizeF logical(300, 424);
        const QImage once = PageImages::render(document, 0, logical, 1);
        const QImage twice = PageImages::render(document, 0, logical, 2);
        QCOMPARE(once.size(), QSize(300, 424));
        QCOMPARE(twice.width(), 2 * once.width());
        QCOMPARE(twice.devicePixelRatio(), 2.0);
        QCOMPARE(twice.deviceIndependentSize(), logical);
        // A part only: the same pixels as the whole page's image there.
        const QImage part = PageImages::render(document, 0, logical, 2, QRectF(100, 200, 50, 40));
        QCOMPARE(part.size(), QSize(100, 80));
        // The part starts at logical (100, 200), which is pixel (200, 400) of the whole image, so
        // its pixel (10, 10) is the whole image's (210, 410).
        QCOMPARE(part.pixel(10, 10), twice.pixel(210, 410));
    }

    void theDisplayDrawsEveryPageShownAtTheScreensRatio_data()
    {
        QTest::addColumn<PageSpread>("spread");
        QTest::addColumn<bool>("night");
        QTest::newRow("single page") << PageSpread::single() << false;
        QTest::newRow("two pages") << PageSpread::twoPages() << false;
        QTest::newRow("right to left at night") << PageSpread::twoPages(true) << true;
    }
    void theDisplayDrawsEveryPageShownAtTheScreensRatio()
    {
        QFETCH(PageSpread, spread);
        QFETCH(bool, night);
        Viewer v;
        v.window.window()->resize(1000, 700);
        v.window.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(v.window.window()));
        v.openBuiltIn(v.pdf("book.pdf", {.pages = 5}));
        if (night)
            v.viewer().nightModeItem()->trigger();
        VellumView& view = *v.vellumView();
        // If the scale factor did not take effect, the test stops here and not at a size mismatch
        // further down.
        QCOMPARE(view.viewport()->devicePixelRatioF(), 2.0);
        view.setSpread(spread);
        view.goToPage(1);
        const QList<int> shown = view.shownPages();
        QCOMPARE(shown.size(), spread.mode == PageSpread::Mode::TwoPages ? 2 : 1);
        // The page's size in points, measured on page 1 and used for each page shown;
        // viewportRect() turns it into logical viewport units, which are doubled for device
        // pixels.
        const QRectF whole(QPointF(), view.document()->pagePointSize(1));
        for (int page : shown) {
            // The image may arrive after the page is shown, so it is waited for before it is
            // measured.
            QTRY_VERIFY(!view.shownImage(page).isNull());
            const QImage image = view.shownImage(page);
            QCOMPARE(image.devicePixelRatio(), 2.0);
            QCOMPARE(image.width(), qRound(view.viewportRect(whole, page).width() * 2));
        }
    }

    // At the highest zoom a page would take gigabytes: only what is seen is rendered.
    void aPageAtTheHighestZoomIsRenderedWhereItIsSeen()
    {
        Viewer v;
        v.window.window()->resize(1000, 700);
        v.window.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(v.window.window()));
        v.openBuiltIn(v.pdf("book.pdf", {.pages = 2}));
        VellumView& view = *v.vellumView();
        view.setPageZoom(PageZoom::atScale(VellumView::kMaxScale));
        // repaint() draws at once, without waiting for the event loop, so the image can be read on
        // the next line.
        view.viewport()->repaint();
        const QImage image = view.shownImage(0);
        QVERIFY(!image.isNull());
        // Widened before multiplying, so the product cannot overflow an int.
        QVERIFY(qint64(image.width()) * image.height() <= PageImages::kMaxPixels);
        // Narrower than the whole page in device pixels, so only a part was rendered; the next
        // check makes sure that the part still spans the viewport.
        QVERIFY(image.width() < qRound(view.viewportRect(QRectF(QPointF(), QSizeF(595, 842))).width() * 2));
        QVERIFY(image.width() >= view.viewport()->width() * 2);
    }
};

int main(int argc, char** argv)
{
    // Qt reads this variable while the application object is set up, so setting it after the next
    // line would have no effect.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    ViewerHiDpiTest test;
    // QTEST_MAIN would do this too; it tells QTest where the source lies, for finding test data.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "ViewerHiDpiTest.moc"
