/*
 * Exercises TreeController through index paths, lists of row numbers that lead from the roots down
 * to a node. The tests insert and remove nodes and then compare the whole tree with a flat
 * outline, which is read through the item model interface and so checks rows, parents and paths
 * together. An insertion also moves the selection to the new node, and several checks build on
 * that.
 */
#include <QtTest>

#include "tests/gui/platform/PlatformTests.h"
#include "platform/TreeController.h"

namespace {

std::shared_ptr<TreeNode> node(const QString& title)
{
    auto made = std::make_shared<TreeNode>();
    made->setNodeTitle(title);
    return made;
}

// Titles of the tree, depth first, each with its index path: "A[0]", "B[0,0]", ...
QStringList outline(const TreeController& tree)
{
    QStringList lines;
    // A std::function, because the lambda has to call itself by name for the children.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < tree.rowCount(parent); ++row) {
            const QModelIndex index = tree.index(row, 0, parent);
            QStringList path;
            for (int i : tree.pathForIndex(index))
                path << QString::number(i);
            // The line is added before the walk goes down, which puts a parent ahead of its
            // children.
            lines << tree.data(index, Qt::DisplayRole).toString() + '[' + path.join(',') + ']';
            walk(index);
        }
    };
    // An invalid index stands for the invisible root, so the walk starts at the top level rows.
    walk({});
    return lines;
}

} // namespace

class TreeControllerTest : public QObject {
    Q_OBJECT
private slots:
    void insertsByIndexPathAndSelectsTheNewNode()
    {
        TreeController tree;
        QVERIFY(tree.insertObject(node("Trash"), {0}));
        // Inserting at a taken position pushes the old node back: Trash moves from [0] to [1].
        QVERIFY(tree.insertObject(node("All"), {0}));
        QVERIFY(tree.insertObject(node("Unlabeled"), {0, 0}));
        // All has one child by now, so position 1 is just behind it and still allowed. Parents
        // have to exist before their children are inserted.
        QVERIFY(tree.insertObject(node("Novels"), {0, 1}));
        QVERIFY(tree.insertObject(node("SF"), {0, 1, 0}));
        QCOMPARE(outline(tree), QStringList({"All[0]", "Unlabeled[0,0]", "Novels[0,1]", "SF[0,1,0]", "Trash[1]"}));
        // No selection was set by hand; this is the path of the last insertion.
        QCOMPARE(tree.selectionIndexPath(), TreeController::IndexPath({0, 1, 0}));
        QCOMPARE(tree.selectedObjects().size(), 1u);
        QCOMPARE(tree.selectedObjects().front()->nodeTitle(), QStringLiteral("SF"));
        QCOMPARE(tree.objectAtIndexPath({0, 1})->children().size(), 1u);
    }

    void refusesPathsWithoutParentOrPastTheEnd_data()
    {
        QTest::addColumn<QList<int>>("path");
        QTest::newRow("empty path") << QList<int>{};
        // The tree holds one root, so 1 would still append and 2 is the first position refused.
        QTest::newRow("past the end of the roots") << QList<int>{2};
        QTest::newRow("missing parent") << QList<int>{3, 0};
        // A has the single child A1; again 1 would append and 2 leaves a gap.
        QTest::newRow("past the end of the children") << QList<int>{0, 2};
        QTest::newRow("negative") << QList<int>{-1};
    }
    void refusesPathsWithoutParentOrPastTheEnd()
    {
        QFETCH(QList<int>, path);
        TreeController tree;
        // The two insertions build A[0] and A1[0,0] and leave the selection on {0, 0}, which the
        // last check expects.
        tree.insertObject(node("A"), {0});
        tree.insertObject(node("A1"), {0, 0});
        const QStringList before = outline(tree);
        QVERIFY(!tree.insertObject(node("X"), TreeController::IndexPath(path.begin(), path.end())));
        QCOMPARE(outline(tree), before);
        // A refused path must neither clear nor move the selection.
        QVERIFY(!tree.setSelectionIndexPath(TreeController::IndexPath(path.begin(), path.end())));
        QCOMPARE(tree.selectionIndexPath(), TreeController::IndexPath({0, 0}));
    }

    void removesANodeWithItsChildren()
    {
        TreeController tree;
        tree.insertObject(node("A"), {0});
        tree.insertObject(node("A1"), {0, 0});
        tree.insertObject(node("B"), {1});
        QVERIFY(tree.removeObjectAtIndexPath({0}));
        // A1 went with its parent, and B moved up from row 1 to row 0.
        QCOMPARE(outline(tree), QStringList({"B[0]"}));
        // {0} is now B, which has no children, so the path leads nowhere.
        QVERIFY(!tree.removeObjectAtIndexPath({0, 3}));
        tree.removeAllObjects();
        QCOMPARE(tree.rowCount(), 0);
        QVERIFY(tree.selectionIndexPath().empty());
        QVERIFY(tree.selectedObjects().empty());
    }

    void titlesAreEditableOnlyWhenAllowed()
    {
        TreeController tree;
        tree.insertObject(node("A"), {0});
        QVERIFY(!(tree.flags(tree.indexForPath({0})) & Qt::ItemIsEditable));
        tree.setEditable(true);
        QVERIFY(tree.flags(tree.indexForPath({0})) & Qt::ItemIsEditable);
        // The edit goes in through the model and is read back from the node, so both must share
        // one title.
        QVERIFY(tree.setData(tree.indexForPath({0}), QStringLiteral("B"), Qt::EditRole));
        QCOMPARE(tree.objectAtIndexPath({0})->nodeTitle(), QStringLiteral("B"));
    }
};

int runTreeControllerTest(int argc, char** argv)
{
    TreeControllerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TreeControllerTest.moc"
