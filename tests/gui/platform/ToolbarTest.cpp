/*
 * Drives a Toolbar that fills a plain QToolBar, and checks that its own list of identifiers and
 * the actions on the bar stay in step. A test builds the bar, wraps it, installs an item factory
 * and only then sets the items, since the factory is what turns identifiers into items. The tests
 * then edit the order, look items up, trigger an action or swap in a view. A last test leaves the
 * bar out and loads images straight into a single ToolbarItem.
 */
#include <QToolBar>
#include <QWidgetAction>
#include <QtTest>

#include "tests/gui/platform/PlatformTests.h"
#include "platform/Toolbar.h"
#include "platform/ToolbarItem.h"

namespace {

// Items named after their identifier; "unknown" has no item.
ToolbarItem* makeItem(const QString& identifier)
{
    // A null result is how a factory turns an identifier down; the data row with "+unknown@0"
    // relies on it.
    if (identifier == QLatin1String("unknown"))
        return nullptr;
    auto* item = new ToolbarItem(identifier);
    item->setToolTip(identifier + QStringLiteral(" tip"));
    return item;
}

QStringList actionNames(const QToolBar& bar)
{
    // Reads the order from the bar itself. The comparisons below hold only while an action's
    // object name equals its item's identifier.
    QStringList names;
    for (QAction* action : bar.actions())
        names << action->objectName();
    return names;
}

} // namespace

class ToolbarTest : public QObject {
    Q_OBJECT
private slots:
    void insertAndRemoveKeepTheOrderOfTheBar_data()
    {
        QTest::addColumn<QStringList>("operations"); // "+id@pos" or "-pos"
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("insert in the middle") << QStringList{"+X@1"} << QStringList{"A", "X", "B", "C"};
        QTest::newRow("insert at the end") << QStringList{"+X@3"} << QStringList{"A", "B", "C", "X"};
        QTest::newRow("position past the end is clamped") << QStringList{"+X@9"} << QStringList{"A", "B", "C", "X"};
        QTest::newRow("negative position goes first") << QStringList{"+X@-2"} << QStringList{"X", "A", "B", "C"};
        QTest::newRow("remove first") << QStringList{"-0"} << QStringList{"B", "C"};
        // Three items have the indexes 0 to 2, so 3 is the first one outside. "--1" is the minus
        // sign of the operation followed by the index -1.
        QTest::newRow("remove out of range changes nothing") << QStringList{"-3", "--1"} << QStringList{"A", "B", "C"};
        QTest::newRow("unknown identifier is not inserted") << QStringList{"+unknown@0"} << QStringList{"A", "B", "C"};
        // Each step uses the positions left by the one before: "-2" drops C, "-1" drops B, and
        // "+D@1" then lands behind the remaining A.
        QTest::newRow("remove from the back, then put back")
            << QStringList{"-2", "-1", "+D@1"} << QStringList{"A", "D"};
    }
    void insertAndRemoveKeepTheOrderOfTheBar()
    {
        QFETCH(QStringList, operations);
        QFETCH(QStringList, expected);
        QToolBar bar;
        Toolbar toolbar(QStringLiteral("main"), &bar);
        toolbar.setItemFactory(makeItem);
        toolbar.setItems({"A", "B", "C"});
        for (const QString& op : operations) {
            if (op.startsWith('+')) {
                // "+X@-2" loses its plus sign and splits into "X" and "-2". An insertion without
                // '@' would leave no parts[1] to read.
                const QStringList parts = op.mid(1).split('@');
                toolbar.insertItemWithItemIdentifier(parts[0], parts[1].toInt());
            } else {
                toolbar.removeItemAtIndex(op.mid(1).toInt());
            }
        }
        // Both sides are compared, because an edit could reach the toolbar's list and miss the
        // bar, or the other way round.
        QCOMPARE(toolbar.itemIdentifiers(), expected);
        QCOMPARE(actionNames(bar), expected);
    }

    void lookupFindsTheItemAndItsPosition()
    {
        QToolBar bar;
        Toolbar toolbar(QStringLiteral("main"), &bar);
        toolbar.setItemFactory(makeItem);
        toolbar.setItems({"A", "B"});
        QCOMPARE(toolbar.indexOfItem("B"), 1);
        QVERIFY(toolbar.itemWithIdentifier("B"));
        // The tip is set only in makeItem, so it proves that the lookup returns the object the
        // factory made.
        QCOMPARE(toolbar.itemWithIdentifier("B")->toolTip(), QStringLiteral("B tip"));
        QCOMPARE(toolbar.itemWithIdentifier("Z"), nullptr);
        QCOMPARE(toolbar.indexOfItem("Z"), -1);
        toolbar.setSelectedItemIdentifier("A");
        QCOMPARE(toolbar.selectedItemIdentifier(), QStringLiteral("A"));
    }

    void triggeringTheBarsActionSendsTheItemsAction()
    {
        QToolBar bar;
        Toolbar toolbar(QStringLiteral("main"), &bar);
        QString sender;
        toolbar.setItemFactory([&](const QString& identifier) {
            auto* item = new ToolbarItem(identifier);
            // The callback is handed the item that sent it, so one lambda can serve both items and
            // still tell them apart.
            item->setAction([&](ToolbarItem* from) { sender = from->itemIdentifier(); });
            return item;
        });
        toolbar.setItems({"A", "B"});
        // Position 1 on the bar is B; the action is triggered directly, without a mouse event or a
        // shown window.
        bar.actions().at(1)->trigger();
        QCOMPARE(sender, QStringLiteral("B"));
    }

    void aViewGivenToAShownItemReplacesItsButtonInPlace()
    {
        QToolBar bar;
        Toolbar toolbar(QStringLiteral("main"), &bar);
        toolbar.setItemFactory(makeItem);
        toolbar.setItems({"A", "B", "C"});
        auto* view = new QWidget;
        toolbar.itemWithIdentifier("B")->setView(view);
        // The bar is asked for the widget it really shows for B, which must be the very view
        // passed in.
        QCOMPARE(bar.widgetForAction(toolbar.itemWithIdentifier("B")->action()), view);
        QCOMPARE(actionNames(bar), QStringList({"A", "B", "C"}));
    }

    void anImageFileThatIsNoImageLeavesTheImage()
    {
        ToolbarItem item(QStringLiteral("A"));
        QTemporaryFile notAnImage;
        QVERIFY(notAnImage.open());
        // The file was opened first because QTemporaryFile has no name before that. Closing it
        // keeps it on disk until the object is destroyed, so it can be read by name.
        notAnImage.write("not an image");
        notAnImage.close();
        QVERIFY(!item.setImageFromFile(notAnImage.fileName()));
        QVERIFY(item.image().isNull());

        QTemporaryFile png(QDir::tempPath() + QStringLiteral("/XXXXXX.png"));
        QVERIFY(png.open());
        QImage image(8, 8, QImage::Format_ARGB32);
        // A QImage made from a size holds uninitialised pixels, so it is filled before saving.
        image.fill(Qt::red);
        QVERIFY(image.save(&png, "PNG"));
        // Closing flushes the PNG, so that loading by name sees the whole file.
        png.close();
        QVERIFY(item.setImageFromFile(png.fileName()));
        QVERIFY(!item.image().isNull());
    }
};

int runToolbarTest(int argc, char** argv)
{
    ToolbarTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ToolbarTest.moc"
