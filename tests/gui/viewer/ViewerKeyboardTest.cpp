/*
 * Checks that the viewer can be worked from the keyboard. One test steps through search hits with
 * F3 and Escape in full screen and back in the window, another walks the Tab order between the
 * find field, the outline and the page, and the last looks for names and texts that assistive
 * tools can read out. Key presses are sent to real widgets, so the first two wait until the window
 * is active before they rely on focus.
 */
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QtTest>

#include "tests/gui/viewer/ViewerFixture.h"
#include "viewer/DocumentFind.h"
#include "viewer/OutlinePanel.h"
#include "viewer/PageNumberField.h"
#include "viewer/SpreadMenu.h"
#include "viewer/ZoomMenu.h"

namespace {

// A sample whose outline has two entries, to pages 1 and 3.
SamplePdf::Options withOutline(int pages)
{
    // Writes a PDF indirect reference: object number, generation 0 and the letter R, such as "12 0
    // R".
    const auto ref = [](int number) { return std::to_string(number) + " 0 R"; };
    // The extra objects are numbered from here in the order they are listed: the outline
    // dictionary, then entry One at +1 and entry Two at +2. Reordering the list without changing
    // the references would break the links.
    const int outlines = SamplePdf::firstFreeObject(pages);
    SamplePdf::Options options{.pages = pages};
    options.catalogEntries = "/Outlines " + ref(outlines);
    options.extraObjects = {"<< /Type /Outlines /First " + ref(outlines + 1) + " /Last " + ref(outlines + 2) + " >>",
                            "<< /Title (One) /Parent " + ref(outlines) + " /Dest [" +
                                ref(SamplePdf::pageObjectNumber(1)) + " /Fit] /Next " + ref(outlines + 2) + " >>",
                            "<< /Title (Two) /Parent " + ref(outlines) + " /Dest [" +
                                ref(SamplePdf::pageObjectNumber(3)) + " /Fit] /Prev " + ref(outlines + 1) + " >>"};
    return options;
}

// The widgets that take the focus, in the order Tab (or Shift+Tab) visits them from `start`,
// once round the window.
QList<QWidget*> focusRound(QWidget* start, bool backwards)
{
    QList<QWidget*> visited;
    // QApplication::focusWidget() is null unless a window of the application is active, so callers
    // must have waited for that; the loop sends its first key to that widget.
    start->setFocus(Qt::TabFocusReason);
    // The limit ends the walk even if the focus never comes back to a widget already seen.
    for (int step = 0; step < 60; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget* now = QApplication::focusWidget();
        // Stops when the focus is lost, is back at the start or repeats. The start itself is
        // therefore not in the list returned.
        if (!now || now == start || visited.contains(now))
            break;
        visited.append(now);
    }
    return visited;
}

} // namespace

class ViewerKeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void findKeysWorkInFullScreen()
    {
        Viewer v;
        v.window.window()->resize(900, 700);
        v.window.showWindow();
        QVERIFY(QTest::qWaitForWindowActive(v.window.window()));
        v.openBuiltIn(v.pdf("four.pdf", {.pages = 4}));
        DocumentFind& finder = *v.viewer().documentFind();
        QLineEdit* field = v.window.toolbarSearchField();
        // The search is made in the window, so its four hits already exist when full screen
        // begins.
        QTest::keyClicks(field, "page");
        QTRY_VERIFY_WITH_TIMEOUT(!finder.search().isRunning(), 30000);
        QCOMPARE(finder.hitCount(), 4);

        VellumView* view = v.vellumView();
        view->fullScreenEnable();
        QVERIFY(QTest::qWaitForWindowActive(view));
        // Sent to the view, which has to handle the key itself here: from hit 0 to hit 1.
        QTest::keyClick(view, Qt::Key_F3);
        QCOMPARE(finder.currentHit(), 1);
        QCOMPARE(view->currentPage(), 1);
        // The first press goes back from hit 1 to 0, the second wraps round to hit 3 on the last
        // page.
        QTest::keyClick(view, Qt::Key_F3, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(view->currentPage(), 3);

        // Escape ends the find first, then leaves full screen.
        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(view->isInFullScreenMode());
        QCOMPARE(finder.hitCount(), 0);
        QVERIFY(view->highlights().isEmpty());
        QVERIFY(field->text().isEmpty());
        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(!view->isInFullScreenMode());

        // Back in the window F3 still goes on, once there is something to find.
        QApplication::setActiveWindow(v.window.window()); // the offscreen platform leaves none after full screen
        QVERIFY(QTest::qWaitForWindowActive(v.window.window()));
        // No clearing is needed, as Escape has emptied the field. The new search starts at hit 0
        // again, so one F3 leads to hit 1.
        QTest::keyClicks(field, "page");
        QTRY_VERIFY_WITH_TIMEOUT(!finder.search().isRunning(), 30000);
        QTest::keyClick(v.window.window(), Qt::Key_F3);
        QCOMPARE(finder.currentHit(), 1);
    }

    void theFindFieldOutlineAndPageAreReachedByTab()
    {
        Viewer v;
        v.window.window()->resize(1600, 700);
        v.window.showWindow();
        QVERIFY(QTest::qWaitForWindowActive(v.window.window()));
        v.openBuiltIn(v.pdf("outlined.pdf", withOutline(4)));
        // trigger() toggles the panel, so it is used only when the panel is closed; otherwise it
        // would hide the tree.
        if (!v.viewer().outlineItem()->isChecked())
            v.viewer().outlineItem()->trigger();
        QTreeWidget* tree = v.viewer().outlinePanel()->tree();
        QTRY_VERIFY(tree->isVisible());
        QCOMPARE(tree->topLevelItemCount(), 2);
        QLineEdit* field = v.window.toolbarSearchField();
        VellumView* view = v.vellumView();
        PageNumberField* page = v.viewer().pageNumberField();
        QVERIFY(page);
        // Tab passes over hidden widgets, so the walk must not start before the field is visible.
        QTRY_VERIFY(page->isVisible()); // once the toolbar is laid out again

        // Forwards from the find field: the outline, then the page; backwards the other way.
        const QList<QWidget*> forwards = focusRound(field, false);
        QVERIFY2(forwards.contains(tree) && forwards.contains(view), "Tab misses the outline or the page");
        QVERIFY(forwards.indexOf(tree) < forwards.indexOf(view));
        // Starts from the page this time, so the outline must come up before the find field, the
        // reverse of the order above.
        const QList<QWidget*> backwards = focusRound(view, true);
        QVERIFY(backwards.contains(tree) && backwards.contains(field));
        QVERIFY(backwards.indexOf(tree) < backwards.indexOf(field));
        QVERIFY(!focusRound(field, false).isEmpty());
        // The focus may land on a widget inside the page number field, so a descendant counts as
        // well as the field itself.
        bool pageFieldReached = false;
        for (QWidget* widget : forwards)
            pageFieldReached |= page->isAncestorOf(widget) || widget == page;
        QVERIFY2(pageFieldReached, "Tab misses the page number field");

        // Enter on an outline entry goes to its page, and the keys page again from there.
        tree->setFocus(Qt::TabFocusReason);
        tree->setCurrentItem(tree->topLevelItem(1));
        QTest::keyClick(tree, Qt::Key_Return);
        // Pages count from 0: entry Two points to index 3, the last of the four pages.
        QCOMPARE(view->currentPage(), 3);
    }

    void everyControlHasAnAccessibleName()
    {
        Viewer v;
        v.openBuiltIn(v.pdf("four.pdf", {.pages = 4}));
        VellumView* view = v.vellumView();
        QVERIFY(!view->accessibleName().isEmpty());
        QVERIFY(!v.viewer().outlinePanel()->tree()->accessibleName().isEmpty());
        QVERIFY(!v.viewer().documentFind()->statusLabel()->accessibleName().isEmpty());
        // Either text is enough to tell the user what the field is for.
        QVERIFY(!v.window.toolbarSearchField()->accessibleName().isEmpty() ||
                !v.window.toolbarSearchField()->placeholderText().isEmpty());
        QList<QAction*> items{view->copyItem(), view->selectAllItem()};
        for (QMenu* menu : {v.viewer().zoomMenu()->menu(), v.viewer().spreadMenu()->menu()}) {
            QVERIFY(!menu->title().isEmpty());
            items += menu->actions();
        }
        // Separators have no text by nature. For other items the object name goes into the failure
        // message, since an item without text could not be told apart otherwise.
        for (QAction* item : std::as_const(items))
            QVERIFY2(item->isSeparator() || !item->text().isEmpty(), qPrintable(item->objectName()));
    }
};

QTEST_MAIN(ViewerKeyboardTest)
#include "ViewerKeyboardTest.moc"
