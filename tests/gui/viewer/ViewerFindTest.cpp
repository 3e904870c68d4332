/*
 * Drives text search in an open document through the real window: keys go to the toolbar's search
 * field, and the results are read from DocumentFind, its status label and the highlights and
 * current page of the VellumView. The field is shared with the library, so the tests also check
 * who owns it, by its text and placeholder, before, during and after a document is shown. find()
 * returns once the search has stopped, which lets the hit count be compared straight after it.
 */
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include <optional>

#include "common/QNBundle.h"
#include "tests/gui/viewer/ViewerFixture.h"
#include "viewer/DocumentFind.h"

namespace {

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

// Types the text into the field and waits until the whole document was searched.
void find(DocumentFind& finder, QLineEdit& field, const QString& text)
{
    // Typed keys are inserted at the cursor, so text left from an earlier search would otherwise
    // become part of the new one.
    field.clear();
    QTest::keyClicks(&field, text);
    // On a timeout the macro records the failure and normally returns from find() alone, so the
    // calling test still goes on to its next line.
    QTRY_VERIFY_WITH_TIMEOUT(!finder.search().isRunning(), 30000);
}

} // namespace

class ViewerFindTest : public QObject {
    Q_OBJECT
private slots:
    void findsAcrossPagesAndGoesBothWays()
    {
        Viewer v;
        v.window.window()->resize(900, 700);
        v.window.showWindow();
        QVERIFY(QTest::qWaitForWindowActive(v.window.window()));
        QLineEdit* field = v.window.toolbarSearchField();
        // Typed while the library still owns the field. The document must not inherit this text,
        // and it has to come back at the end of the test.
        QTest::keyClicks(field, "kept for the library");
        const QString libraryPlaceholder = field->placeholderText();
        v.openBuiltIn(v.pdf("four.pdf", {.pages = 4}));
        DocumentFind& finder = *v.viewer().documentFind();
        VellumView* view = v.vellumView();
        QVERIFY(finder.isAttached());
        QCOMPARE(field->placeholderText(), localized("VLSearchDocumentPlaceholder"));
        QVERIFY(field->text().isEmpty());

        QTest::keySequence(v.window.window(), QKeySequence::Find);
        QVERIFY(field->hasFocus());
        // Each page reads "Page n of 4": case and accents do not matter.
        find(finder, *field, QStringLiteral("pÄGE"));
        // One match on each of four pages. Hits are counted from 0 here but from 1 in the label,
        // so current hit 0 reads as 1 of 4.
        QCOMPARE(finder.hitCount(), 4);
        QCOMPARE(finder.currentHit(), 0);
        QCOMPARE(view->currentPage(), 0);
        QCOMPARE(finder.statusLabel()->text(), localized("VLFindCount").arg(1).arg(4));
        QVERIFY(finder.statusLabel()->isVisible());
        QVERIFY(!finder.statusLabel()->accessibleName().isEmpty());
        for (int page = 0; page < 4; ++page)
            QCOMPARE(view->highlights().value(page).size(), 1);

        // With one hit per page, the page index equals the hit index, so the current page tells
        // which hit was reached: Return goes from 0 to 1.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(view->currentPage(), 1);
        QTest::keyClick(v.window.window(), Qt::Key_F3);
        QCOMPARE(view->currentPage(), 2);
        QCOMPARE(finder.statusLabel()->text(), localized("VLFindCount").arg(3).arg(4));
        // Backwards from hit 2 to 1; the two presses after that go to 0 and then wrap round to 3.
        QTest::keyClick(v.window.window(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(view->currentPage(), 1);
        QTest::keyClick(v.window.window(), Qt::Key_F3, Qt::ShiftModifier);
        QTest::keyClick(v.window.window(), Qt::Key_F3, Qt::ShiftModifier); // from the first to the last
        QCOMPARE(view->currentPage(), 3);
        QCOMPARE(finder.statusLabel()->text(), localized("VLFindCount").arg(4).arg(4));

        // The hit shown is marked on the page where the text is.
        const QRectF hit = view->viewportRect(view->highlights().value(3).front());
        // The pixels read below must lie inside the grabbed image, so the hit has to be scrolled
        // into view first.
        QVERIFY(view->viewport()->rect().contains(hit.toRect()));
        const QImage shot = view->viewport()->grab().toImage();
        // Three points are sampled, two just inside opposite corners and one in the centre. Dark
        // letters may cover some of them, so one marked point is enough.
        int marked = 0;
        for (const QPointF& at : {hit.topLeft() + QPointF(1, 1), hit.center(), hit.bottomRight() - QPointF(1, 1)}) {
            const QColor colour = shot.pixelColor(at.toPoint());
            // Much red with little blue passes for the mark: white paper fails on blue, black text
            // on red.
            marked += colour.red() > 180 && colour.blue() < 140;
        }
        QVERIFY(marked > 0);

        // Escape empties the field and ends the search.
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(finder.hitCount(), 0);
        QVERIFY(view->highlights().isEmpty());
        QTRY_VERIFY(!finder.statusLabel()->isVisible()); // the toolbar hides it when laid out again

        // Back in the library the field filters the contents again, with what it held before.
        find(finder, *field, QStringLiteral("page"));
        // Leaves the document while "page" is still in the field, so the library's text has to
        // replace it, not just fill an empty field.
        v.window.viewModeAction();
        QVERIFY(!finder.isAttached());
        QCOMPARE(field->text(), QStringLiteral("kept for the library"));
        QCOMPARE(field->placeholderText(), libraryPlaceholder);
        QTRY_VERIFY(!finder.statusLabel()->isVisible()); // the toolbar hides it when laid out again
    }

    void theStatusSaysWhenNothingIsFound_data()
    {
        QTest::addColumn<bool>("withText");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("status");
        // Both rows end with no hits; only the status text tells a failed search from a document
        // that has no text to search.
        QTest::newRow("no such text") << true << "nowhere to be found" << localized("VLFindNotFound");
        QTest::newRow("a document without text") << false << "page" << localized("VLFindNoText");
    }
    void theStatusSaysWhenNothingIsFound()
    {
        QFETCH(bool, withText);
        QFETCH(QString, text);
        QFETCH(QString, status);
        Viewer v;
        v.openBuiltIn(v.pdf("doc.pdf", {.pages = 3, .withText = withText}));
        DocumentFind& finder = *v.viewer().documentFind();
        const int page = v.vellumView()->currentPage();
        find(finder, *v.window.toolbarSearchField(), text);
        QCOMPARE(finder.hitCount(), 0);
        QCOMPARE(finder.statusLabel()->text(), status);
        QTest::keyClick(v.window.toolbarSearchField(), Qt::Key_Return); // nothing to go to
        QCOMPARE(v.vellumView()->currentPage(), page);
    }

    void theWebDisplayLeavesTheFieldToTheLibrary()
    {
        Viewer v;
        // Calls the window directly, without first choosing the built-in display as openBuiltIn()
        // does.
        v.window.OpenPDFContents("id", v.pdf("web.pdf"), "2");
        QVERIFY(!v.viewer().documentFind()->isAttached());
        QCOMPARE(v.window.toolbarSearchField()->placeholderText(), localized("VLSearchPlaceholder"));
    }
};

QTEST_MAIN(ViewerFindTest)
#include "ViewerFindTest.moc"
