/*
 * Checks that night mode changes only what is seen on screen. One test reads pixels of the shown
 * page before and after switching, opens a second document to see that the setting carries over,
 * then prints to a PDF and looks at the colours in it. The setting is switched off again at the
 * end, through the same menu item.
 */
#include <QAction>
#include <QDialog>
#include <QImage>
#include <QMenu>
#include <QPdfDocument>
#include <QPrinter>
#include <QtTest>

#include "tests/gui/viewer/ViewerFixture.h"
#include "viewer/ViewerSettings.h"

namespace {

// Takes a position in page points, maps a square of one point there to the viewport and reads the
// pixel at its centre from a fresh grab, so the result is what is really painted.
QColor shownAt(VellumView& view, QPointF pointsOnPage)
{
    const QPoint at = view.viewportRect(QRectF(pointsOnPage, QSizeF(1, 1))).center().toPoint();
    return view.viewport()->grab().toImage().pixelColor(at);
}

} // namespace

class ViewerNightModeTest : public QObject {
    Q_OBJECT
private slots:
    void nightModeInvertsThePageShownButNeverThePrint()
    {
        Viewer v;
        v.window.window()->resize(900, 700);
        v.window.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(v.window.window()));
        QAction* item = v.viewer().nightModeItem();
        QVERIFY(v.window.viewMenu()->actions().contains(item));
        QVERIFY(!item->text().isEmpty());
        QVERIFY(!ViewerSettings::NightMode());
        v.openBuiltIn(v.pdf("two.pdf", {.pages = 2}));
        const QPointF margin(10, 10); // the white margin of the sample's pages
        // The macro evaluates shownAt() anew at each try, so a page that is painted late is still
        // seen.
        QTRY_COMPARE(shownAt(*v.vellumView(), margin), QColor(Qt::white));

        item->trigger();
        QVERIFY(ViewerSettings::NightMode());
        QTRY_COMPARE(shownAt(*v.vellumView(), margin), QColor(Qt::black));

        // The next content opens in night mode, and prints as it is.
        v.openBuiltIn(v.pdf("other.pdf", {.pages = 2}), "2", "other");
        QVERIFY(v.vellumView()->isNightMode());
        QTRY_COMPARE(shownAt(*v.vellumView(), margin), QColor(Qt::black));
        QPrinter* printer = v.viewer().printer();
        const QString output = v.files.filePath("printed.pdf");
        // Printing to a file needs no printer and lets the result be loaded and rendered again
        // below.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(output);
        printer->setPrintRange(QPrinter::CurrentPage);
        // Stands in for the user accepting the print dialog, which is not opened here.
        v.viewer().didEndPrintSheet(QDialog::Accepted);
        QPdfDocument printed;
        QCOMPARE(printed.load(output), QPdfDocument::Error::None);
        const QImage page = printed.render(0, QSize(300, 424));
        const QColor panel = page.pixelColor(50, 212); // inside the first page's blue panel
        // Inverting would swap the balance: pure blue (0, 0, 255) becomes (255, 255, 0). Blue well
        // above red therefore shows that the print kept its colours.
        QVERIFY2(panel.blue() > panel.red() + 60, qPrintable(panel.name()));

        item->trigger();
        QVERIFY(!ViewerSettings::NightMode());
        QTRY_COMPARE(shownAt(*v.vellumView(), margin), QColor(Qt::white));
    }
};

QTEST_MAIN(ViewerNightModeTest)
#include "ViewerNightModeTest.moc"
