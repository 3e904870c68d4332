#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QTableView>
#include <QtTest>
#include <memory>
#include <poppler-document.h>
#include <poppler-page.h>

#include "tests/gui/support/DemoLibrary.h"
#include "tests/gui/viewer/ViewerFixture.h"
#include "window/LabelManager.h"
#include "window/MyTableViewController.h"

namespace {

// Poppler's reading of the page, for comparing what the display copies with another reader.
struct PopplerPage {
    explicit PopplerPage(const QString& path, int index)
        : document(poppler::document::load_from_file(path.toStdString())),
          page(document ? document->create_page(index) : nullptr)
    { }
    // The words and their boxes (points, from the top left).
    std::vector<poppler::text_box> words() const { return page->text_list(); }
    QString textIn(const QRectF& area) const
    {
        const auto bytes = page->text(poppler::rectf(area.x(), area.y(), area.width(), area.height())).to_utf8();
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    }
    QString text() const { return textIn(QRectF(QPointF(), QSizeF(595, 842))); }

    std::unique_ptr<poppler::document> document;
    std::unique_ptr<poppler::page> page;
};

QRectF boxOf(const poppler::text_box& word)
{
    const poppler::rectf box = word.bbox();
    return QRectF(box.x(), box.y(), box.width(), box.height());
}

// Readers break lines and space words their own way: compare the words.
QString words(const QString& text)
{
    return text.simplified();
}

// Drags with the left button from one point of the page shown to another (points of the page).
void drag(VellumView& view, QPointF from, QPointF to)
{
    const auto at = [&view](QPointF onPage) { return view.viewportRect(QRectF(onPage, QSizeF())).topLeft().toPoint(); };
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(from));
    QTest::mouseMove(view.viewport(), at((from + to) / 2));
    QTest::mouseMove(view.viewport(), at(to));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(to));
}

void showActive(QWidget* window)
{
    window->resize(900, 900);
    window->show();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the window did not become active");
}

} // namespace

class ViewerSelectionTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QGuiApplication::clipboard()->clear(); }

    // From the first word of the drag to its last, as poppler reads the same words' area.
    void aDragCopiesTheTextBetweenItsEnds_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("one word") << 1 << 1;
        QTest::newRow("words of one line") << 0 << 2;
        QTest::newRow("across the lines") << 1 << -1; // to the last word of the page
    }
    void aDragCopiesTheTextBetweenItsEnds()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        Viewer v;
        showActive(v.window.window());
        const QString path = v.pdf("book.pdf", {.pages = 3, .title = "Reading Between Lines"});
        v.openBuiltIn(path);
        VellumView& view = *v.vellumView();
        view.goToPage(1);
        const PopplerPage poppler(path, 1);
        const auto found = poppler.words();
        QVERIFY(found.size() >= 6); // the title's three words, the page number, "Page 2 of 3"
        if (last < 0)
            last = int(found.size()) - 1;
        const QRectF from = boxOf(found[size_t(first)]);
        const QRectF to = boxOf(found[size_t(last)]);
        // From just inside the first letter to just inside the last.
        drag(view, QPointF(from.left() + 1, from.center().y()), QPointF(to.right() - 1, to.center().y()));
        QCOMPARE(view.selection().page(), 1);
        QVERIFY(!view.selection().bounds().isEmpty());

        view.setFocus();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QStringList expected;
        for (int word = first; word <= last; ++word)
            expected << poppler.textIn(boxOf(found[size_t(word)]));
        QCOMPARE(words(QGuiApplication::clipboard()->text()), words(expected.join(' ')));

        // The selection is drawn over the page.
        const QRectF shown = view.viewportRect(from);
        const QColor colour = view.viewport()->grab().toImage().pixelColor(shown.center().toPoint());
        QVERIFY2(colour != QColor(Qt::white) && colour.blue() > colour.red(), qPrintable(colour.name()));

        // A click ends the selection; a new page too.
        drag(view, QPointF(20, 20), QPointF(20, 20));
        QVERIFY(view.selection().isEmpty());
        view.selectAllText();
        view.goToNextPage();
        QVERIFY(view.selection().isEmpty());
    }

    // Ctrl+C copies the selected text while the display is shown and titles in the library.
    void ctrlACtrlCCopyThePageInTheDisplayAndTitlesInTheLibrary()
    {
        LibraryFixture library;
        DemoLibrary::addContent({.title = "Sanshiro"});
        QTemporaryDir files;
        const QString path = files.filePath("book.pdf");
        SamplePdf::write(path.toStdString(), {.pages = 2, .title = "Sanshiro"});
        MyWindowController window;
        showActive(window.window());
        window.labelManager()->SetSelectedIndexPath({0});
        window.selectListTabAction();
        window.UpdateAllView();
        QTableView* list = window.tableviewController()->tableView();
        const auto copyTitle = [&] {
            list->setFocus();
            QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
            return QGuiApplication::clipboard()->text();
        };
        QCOMPARE(copyTitle(), QStringLiteral("Sanshiro"));

        window.menuItemWithTag(MenuTag::kBuiltInDisplay)->trigger();
        window.OpenPDFContents("0123456789abcdef0123456789abcdef", path, "2");
        VellumView* view = window.viewerMode()->vellumViewController()->GetVellumView();
        QTRY_VERIFY(view->hasFocus());
        QVERIFY(!view->copyItem()->text().isEmpty());
        QVERIFY(!view->selectAllItem()->text().isEmpty());
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(words(QGuiApplication::clipboard()->text()), words(PopplerPage(path, 0).text()));

        // In full screen, where the view is a window of its own, too.
        QGuiApplication::clipboard()->clear();
        view->fullScreenEnable();
        QVERIFY(QTest::qWaitForWindowActive(view));
        view->goToNextPage();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(words(QGuiApplication::clipboard()->text()), words(PopplerPage(path, 1).text()));
        view->fullScreenDisable();

        window.viewModeAction();
        QApplication::setActiveWindow(window.window()); // the offscreen platform leaves none after full screen
        QVERIFY(QTest::qWaitForWindowActive(window.window()));
        QCOMPARE(copyTitle(), QStringLiteral("Sanshiro"));
    }
};

QTEST_MAIN(ViewerSelectionTest)
#include "ViewerSelectionTest.moc"
#include "window/MenuTag.h"
