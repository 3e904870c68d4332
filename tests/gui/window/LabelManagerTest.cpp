/*
 * Checks how label rows become the outline tree, and how that tree is then searched, checked for
 * free titles and extended. The usual course is to write rows into a fresh library, load them with
 * GetAllLabel and AddEntries, and compare index paths in the TreeController, which also holds the
 * selection. The rows must be in the table before that load. All contents is [0], Unlabeled [0,0]
 * and the trash box [1], so loaded top-level labels start at [0,1].
 */
#include <QItemSelectionModel>
#include <QTreeView>
#include <QtTest>

#include "window/LabelManager.h"
#include "tests/gui/support/LibraryFixture.h"
#include "tests/gui/window/WindowTests.h"

using IndexPath = TreeController::IndexPath;
// Lets QtTest carry an IndexPath in a data column, for addColumn and QFETCH.
Q_DECLARE_METATYPE(IndexPath)

namespace {

// "name" or "-name" for a deleted row.
void addRows(const QStringList& rows)
{
    // Rows are stored in the order given, which the expected trees rely on. "-Kept/Gone" becomes
    // the deleted label Kept/Gone, so a live label starting with a dash can't be written this way.
    for (const QString& row : rows) {
        const bool deleted = row.startsWith('-');
        DemoLibrary::addLabel((deleted ? row.mid(1) : row).toStdString(), deleted ? 1 : 0);
    }
}

} // namespace

class LabelManagerTest : public QObject {
    Q_OBJECT
private slots:
    // The tree column lists title and index path, parents before their children. The selected
    // column is the node of the last live row, or Unlabeled when no row made a node.
    void buildsTheTreeFromTheLabelTable_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<IndexPath>("selected");
        const QString A = LibraryFixture::all(), U = LibraryFixture::unlabeled(), T = LibraryFixture::trash();
        QTest::newRow("empty table: the fixed nodes, Unlabeled selected")
            << QStringList{} << QStringList{A + "[0]", U + "[0,0]", T + "[1]"} << IndexPath{0, 0};
        // A/B makes the node A on its way to B; the later row A finds it there and adds no second
        // one, but still takes the selection.
        QTest::newRow("A/B before A: one node A with its child")
            << QStringList{"A/B", "A"} << QStringList{A + "[0]", U + "[0,0]", "A[0,1]", "B[0,1,0]", T + "[1]"}
            << IndexPath{0, 1};
        QTest::newRow("deleted rows make no node")
            << QStringList{"-Gone", "Kept", "-Kept/Gone"} << QStringList{A + "[0]", U + "[0,0]", "Kept[0,1]", T + "[1]"}
            << IndexPath{0, 1};
        // Novels has no row of its own: Novels/SF creates it, ahead of Comics, and Novels/Mystery
        // later joins it as the second child.
        QTest::newRow("children in the order their paths first appear")
            << QStringList{"Novels/SF", "Comics", "Novels/Mystery"}
            << QStringList{A + "[0]",        U + "[0,0]",   "Novels[0,1]", "SF[0,1,0]",
                           "Mystery[0,1,1]", "Comics[0,2]", T + "[1]"}
            << IndexPath{0, 1, 1};
        QTest::newRow("a label may not take the Unlabeled title at the top")
            << QStringList{U} << QStringList{A + "[0]", U + "[0,0]", T + "[1]"} << IndexPath{0, 0};
    }
    void buildsTheTreeFromTheLabelTable()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, tree);
        QFETCH(IndexPath, selected);
        LibraryFixture library;
        addRows(rows);
        TreeController controller;
        QTreeView view;
        view.setModel(&controller);
        // Must follow setModel, which gives the view a new selection model of its own. From here
        // view and controller share one selection.
        view.setSelectionModel(controller.selectionModel());
        // Declared after the view and the controller it points to, so it is destroyed before them.
        LabelManager labels(&view, &controller);
        labels.AddEntries(labels.GetAllLabel());
        QCOMPARE(LibraryFixture::outline(controller), tree);
        QCOMPARE(controller.selectionIndexPath(), selected);
        QCOMPARE(labels.unlabeledPath(), IndexPath({0, 0}));

        // Rebuilding gives the same tree.
        labels.UpdateLabel();
        // Had the rebuild added to the old nodes instead of replacing them, the outline would
        // differ here.
        QCOMPARE(LibraryFixture::outline(controller), tree);
    }

    // A path counts from below All contents, whether or not it starts with that title. A miss
    // returns the deepest node that matched, not an empty path: Novels/X gives [0,1], the same as
    // Novels, so only the length tells them apart.
    void findsLabelsByPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<IndexPath>("found");
        QTest::newRow("All contents") << LibraryFixture::all() << IndexPath{0};
        QTest::newRow("trash box") << LibraryFixture::trash() << IndexPath{1};
        QTest::newRow("stored name") << "Novels/SF" << IndexPath{0, 1, 0};
        QTest::newRow("full path") << LibraryFixture::all() + "/Novels/SF" << IndexPath{0, 1, 0};
        QTest::newRow("missing child: one index short") << "Novels/X" << IndexPath{0, 1};
        QTest::newRow("missing label") << "Y" << IndexPath{0};
        QTest::newRow("second top-level label") << "Comics" << IndexPath{0, 2};
        QTest::newRow("All-contents title deeper down is a label title")
            << "Comics/" + LibraryFixture::all() << IndexPath{0, 2, 0};
    }
    void findsLabelsByPath()
    {
        QFETCH(QString, path);
        QFETCH(IndexPath, found);
        LibraryFixture library;
        addRows({"Novels/SF", "Comics", "Comics/" + LibraryFixture::all()});
        TreeController controller;
        LabelManager labels(nullptr, &controller);
        labels.AddEntries(labels.GetAllLabel());
        // Loading left the last row's node [0,2,0] selected; this starts the lookups from the root
        // instead.
        labels.SetSelectedIndexPath({0});
        QCOMPARE(labels.GetIndexPathFromSpecifledLabel(path), found);
    }

    // Level 3 looks among the children of the selection, level 1 among its siblings. The result is
    // 1 for a free title and 0 for a taken one, but also 0 when the question has no answer, as for
    // a root's siblings or level 2.
    void titleIsFreeAtTheSelectedLevel_data()
    {
        QTest::addColumn<IndexPath>("selection");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("free");
        // Tree: Unlabeled [0,0], Untitled [0,1], A [0,2] with Untitled [0,2,0].
        QTest::newRow("child title taken") << IndexPath{0, 2} << "Untitled" << 3 << 0;
        QTest::newRow("child title free") << IndexPath{0, 2} << "Other" << 3 << 1;
        // The selected node is itself the Untitled under A and is left out of the comparison; the
        // other Untitled, at [0,1], has a different parent.
        QTest::newRow("own title does not count") << IndexPath{0, 2, 0} << "Untitled" << 1 << 1;
        QTest::newRow("sibling title taken") << IndexPath{0, 1} << "A" << 1 << 0;
        QTest::newRow("fixed nodes count") << IndexPath{0, 1} << LibraryFixture::unlabeled() << 1 << 0;
        QTest::newRow("comparison is case-sensitive") << IndexPath{0, 1} << "a" << 1 << 1;
        QTest::newRow("a root has no parent") << IndexPath{0} << "X" << 1 << 0;
        QTest::newRow("unknown level") << IndexPath{0, 2} << "X" << 2 << 0;
    }
    void titleIsFreeAtTheSelectedLevel()
    {
        QFETCH(IndexPath, selection);
        QFETCH(QString, title);
        QFETCH(int, level);
        QFETCH(int, free);
        LibraryFixture library;
        addRows({"Untitled", "A/Untitled"});
        TreeController controller;
        LabelManager labels(nullptr, &controller);
        labels.AddEntries(labels.GetAllLabel());
        // Checked because a selection that failed would leave the one from loading, [0,2,0], and
        // the title would be tested at the wrong place.
        QVERIFY(controller.setSelectionIndexPath(selection));
        QCOMPARE(labels.CheckLabelNameAtSelectedLevel(title, level), free);
    }

    void addFolderAddsTheLastChildOfTheSelection()
    {
        LibraryFixture library;
        addRows({"A", "A/B"});
        TreeController controller;
        LabelManager labels(nullptr, &controller);
        labels.AddEntries(labels.GetAllLabel());
        // Loading left B selected, so the selection moves up to A; the new node then lands beside
        // B at [0,1,1] and becomes the selection itself.
        controller.setSelectionIndexPath({0, 1});
        labels.AddFolder("Untitled");
        QCOMPARE(controller.selectionIndexPath(), IndexPath({0, 1, 1}));
        QCOMPARE(controller.objectAtIndexPath({0, 1, 1})->nodeTitle(), QStringLiteral("Untitled"));

        // Without a selection the first root is selected and nothing added.
        controller.selectionModel()->clear();
        const QStringList before = LibraryFixture::outline(controller);
        labels.AddFolder("Other");
        QCOMPARE(LibraryFixture::outline(controller), before);
        QCOMPARE(controller.selectionIndexPath(), IndexPath({0}));

        // An empty tree gets the node as its first root.
        TreeController empty;
        // No entries are loaded, so even the fixed nodes are absent and there is no first root to
        // fall back on.
        LabelManager emptyLabels(nullptr, &empty);
        emptyLabels.AddFolder("First");
        QCOMPARE(LibraryFixture::outline(empty), QStringList({"First[0]"}));
    }
};

// Needs a QApplication to exist already, since the tests create a QTreeView and qExec makes no
// application object.
int runLabelManagerTest(int argc, char** argv)
{
    LabelManagerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LabelManagerTest.moc"
