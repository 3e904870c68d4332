#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "library/ContentsReader.h"
#include "tests/gui/support/DemoLibrary.h"
#include "tests/gui/support/LibraryFixture.h"
#include "tests/gui/support/WhenModalAppears.h"
#include "tests/gui/window/WindowTests.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedTempDir.h"
#include "window/ContentsCommands.h"
#include "window/LabelManager.h"
#include "window/MoveToLabelDialog.h"
#include "window/MyImageBrowserViewController.h"
#include "window/MyTableViewController.h"
#include "window/MyWindowController.h"

namespace {

// Takes the URLs the desktop would be asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

// Two contents, one under Novels, one unlabeled.
struct ShelfLibrary {
    LibraryFixture library;
    std::string novels = DemoLibrary::addLabel("Novels");
    std::string sf = DemoLibrary::addLabel("Novels/SF");
    std::int32_t a = DemoLibrary::addContent(
        {.title = "Germinal", .author = "Émile Zola", .downloadDate = "2026-01-01 00:00:00", .labelId = novels});
    std::int32_t d = DemoLibrary::addContent({.title = "Sanshiro", .downloadDate = "2026-01-04 00:00:00"});
};

// And three in the trash box: B keeps its Novels tag from before; C and E carry the trash box's
// tag, the only ones the list shows there.
struct TrashedLibrary : ShelfLibrary {
    std::int32_t b = DemoLibrary::addContent(
        {.title = "Nana", .downloadDate = "2026-01-02 00:00:00", .labelId = novels, .recycle = 1});
    std::int32_t c = DemoLibrary::addContent(
        {.title = "Kokoro", .downloadDate = "2026-01-03 00:00:00", .labelId = "_TRASH_BOX", .recycle = 1});
    std::int32_t e = DemoLibrary::addContent(
        {.title = "Mon", .downloadDate = "2026-01-05 00:00:00", .labelId = "_TRASH_BOX", .recycle = 1});
};

std::unique_ptr<MyWindowController> shownWindow(bool list, const LabelManager::IndexPath& label)
{
    auto window = std::make_unique<MyWindowController>();
    window->showWindow();
    QApplication::setActiveWindow(window->window());
    if (!QTest::qWaitForWindowActive(window->window()))
        qWarning("the window did not become active");
    window->labelManager()->SetSelectedIndexPath(label);
    window->UpdateAllView();
    if (list)
        window->selectListTabAction();
    window->UpdateAllView();
    return window;
}

QAbstractItemView* currentView(const MyWindowController& window, bool list)
{
    if (list)
        return window.tableviewController()->tableView();
    return window.imageBrowserViewController()->getThumbView();
}

// Moves the open menu's highlight down to the item, by keys; false when there is none.
bool highlight(QMenu* menu, const QString& text)
{
    for (int step = 0; step < 2 * menu->actions().size() + 2; ++step) {
        if (menu->activeAction() && menu->activeAction()->text() == text)
            return true;
        QTest::keyClick(menu, Qt::Key_Down);
    }
    return false;
}

// Opens the context menu with the key (Menu or Shift+F10) and picks the item path by keys.
bool pickFromContextMenu(QAbstractItemView* view, const QKeyCombination& key, const QStringList& items)
{
    view->setFocus();
    QTest::keyClick(view, key.key(), key.keyboardModifiers());
    for (int i = 0; i < items.size(); ++i) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !highlight(menu, items[i]))
            return false;
        QTest::keyClick(menu, i + 1 < items.size() ? Qt::Key_Right : Qt::Key_Return);
    }
    return QApplication::activePopupWidget() == nullptr;
}

std::optional<std::string> tagOf(std::int32_t id)
{
    return ContentsReader().tagOf(id);
}

int recycleOf(std::int32_t id)
{
    return ContentsReader().contentsOf(id)->recycle;
}

// The list's row showing the title, or -1.
int rowOfTitle(QTableView* table, const QString& title)
{
    for (int row = 0; row < table->model()->rowCount(); ++row)
        if (table->model()->index(row, 2).data().toString() == title)
            return row;
    return -1;
}

// What a screen reader is told of the list's cells (walked as the accessibility tree has them).
QStringList accessibleNames(QTableView* table)
{
    QStringList names;
    // Without an assistive technology listening Qt does not refresh a cached table after a
    // model reset: a fresh interface stands for what a screen reader that was listening sees.
    if (QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(table))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(table);
    for (int i = 0; view && i < view->childCount(); ++i)
        if (QAccessibleInterface* cell = view->child(i); cell && cell->role() == QAccessible::Cell)
            names << cell->text(QAccessible::Name);
    return names;
}

std::string filePathOf(std::int32_t id)
{
    return ContentsReader::contentsFilePath(ContentsReader().contentsOf(id)->file_name);
}

} // namespace

// Each command of the Contents menu on a selection of the grid and of the list, driven by keys:
// the selection with Ctrl+A or the arrows, the context menu with the Menu key or Shift+F10.
class ContentsCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QGuiApplication::clipboard()->clear(); }

    void moveToLabelAndToTheTrashBoxFromTheContextMenu_data()
    {
        QTest::addColumn<bool>("list");
        QTest::newRow("grid") << false;
        QTest::newRow("list") << true;
    }
    void moveToLabelAndToTheTrashBoxFromTheContextMenu()
    {
        QFETCH(bool, list);
        ShelfLibrary lib;
        auto window = shownWindow(list, {0});
        QAbstractItemView* view = currentView(*window, list);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(window->selectedContentIds().size(), 2); // Germinal and Sanshiro

        // Menu ▸ Move to Label ▸ Novels ▸ SF
        QVERIFY(pickFromContextMenu(view, Qt::Key_Menu, {"Move to Label", "Novels", "SF"}));
        QCOMPARE(tagOf(lib.a), std::optional(lib.sf));
        QCOMPARE(tagOf(lib.d), std::optional(lib.sf));

        // Shift+F10 ▸ Move to Trash, on the whole selection.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(pickFromContextMenu(view, Qt::SHIFT | Qt::Key_F10, {"Move to Trash"}));
        QCOMPARE(recycleOf(lib.a), 1);
        QCOMPARE(recycleOf(lib.d), 1);
        QCOMPARE(tagOf(lib.a), std::optional(lib.sf)); // the label stays for a restore
    }

    void restoreTakesEachBackUnderItsLabel_data()
    {
        QTest::addColumn<bool>("list");
        QTest::newRow("grid") << false;
        QTest::newRow("list") << true;
    }
    void restoreTakesEachBackUnderItsLabel()
    {
        QFETCH(bool, list);
        TrashedLibrary lib;
        auto window = shownWindow(list, {1});
        QAbstractItemView* view = currentView(*window, list);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(window->selectedContentIds().size(), list ? 2 : 3);
        // In the trash box the menu offers Restore, not Move to Trash.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Menu);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList shown;
        for (QAction* action : menu->actions())
            if (action->isVisible() && !action->isSeparator())
                shown << action->text();
        QVERIFY(shown.contains("Restore"));
        QVERIFY(!shown.contains("Move to Trash"));
        QVERIFY(highlight(menu, "Restore"));
        QTest::keyClick(menu, Qt::Key_Return);

        for (std::int32_t id : {lib.c, lib.e}) {
            QCOMPARE(recycleOf(id), 0);
            QCOMPARE(tagOf(id), std::nullopt); // the trash box's tag is no label: Unlabeled
        }
        if (!list) {
            QCOMPARE(recycleOf(lib.b), 0);
            QCOMPARE(tagOf(lib.b), std::optional(lib.novels));
        }
        QCOMPARE(window->selectedContentIds(), QStringList()); // the trash box is empty now
    }

    void copyTitleAndOpenWithTheDesktop_data()
    {
        QTest::addColumn<bool>("list");
        QTest::newRow("grid") << false;
        QTest::newRow("list") << true;
    }
    void copyTitleAndOpenWithTheDesktop()
    {
        QFETCH(bool, list);
        ShelfLibrary lib;
        UrlRecorder desktop;
        QDesktopServices::setUrlHandler("file", &desktop, "open");
        const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler("file"); });
        auto window = shownWindow(list, {0});
        QAbstractItemView* view = currentView(*window, list);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Sanshiro\nGerminal"));

        QVERIFY(pickFromContextMenu(view, Qt::Key_Menu, {"Open With Default Application"}));
        QCOMPARE(desktop.urls, QList<QUrl>({QUrl::fromLocalFile(QString::fromStdString(filePathOf(lib.d))),
                                            QUrl::fromLocalFile(QString::fromStdString(filePathOf(lib.a)))}));
        // Opened now, not at its download any more.
        QVERIFY(ContentsReader().infoOf(lib.a)->last_access_date.value_or("") > "2026-01-02");

        // Show in Folder: the file manager over D-Bus, or (none here) the folder itself.
        desktop.urls.clear();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier); // the list was redrawn with the opening times
        QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        const QString folder = QFileInfo(QString::fromStdString(filePathOf(lib.d))).absolutePath();
        QTRY_COMPARE_WITH_TIMEOUT(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(folder)}, 10000);
    }

    void exportNeverOverwrites_data()
    {
        QTest::addColumn<bool>("list");
        QTest::newRow("grid") << false;
        QTest::newRow("list") << true;
    }
    void exportNeverOverwrites()
    {
        QFETCH(bool, list);
        ShelfLibrary lib;
        ScopedTempDir out;
        writeFile(out.path() + "/Émile Zola - Germinal.pdf", "kept");
        auto window = shownWindow(list, {0});
        QAbstractItemView* view = currentView(*window, list);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        whenModalAppears([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return;
            dialog->setDirectory(QString::fromStdString(out.path()));
            static_cast<QDialog*>(dialog)->accept(); // the folder shown is the one chosen
            if (dialog->isVisible())
                dialog->reject(); // never left waiting
        });
        QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(readFile(out.path() + "/Émile Zola - Germinal.pdf"), std::string("kept"));
        QCOMPARE(readFile(out.path() + "/Émile Zola - Germinal (2).pdf"), readFile(filePathOf(lib.a)));
        QCOMPARE(readFile(out.path() + "/Sanshiro.pdf"), readFile(filePathOf(lib.d)));
        QCOMPARE(QDir(QString::fromStdString(out.path())).entryList(QDir::Files).size(), 3);
    }

    // Large label trees: the dialog's filter narrows the labels as one types, the arrows choose
    // among those left and Enter files there, not opening the selection as Return does in the
    // views; all from the keyboard.
    void moveToLabelDialogFiltersAndFilesByKeys()
    {
        ShelfLibrary lib;
        DemoLibrary::addLabel("Comics");
        DemoLibrary::addLabel("Comics/SF");
        auto window = shownWindow(true, {0});
        QAbstractItemView* view = currentView(*window, true);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QStringList shown;
        bool typedIntoTheFilter = false;
        QString chosen;
        whenModalAppears([&](QWidget* modal) {
            auto* dialog = qobject_cast<MoveToLabelDialog*>(modal);
            if (!dialog)
                return;
            typedIntoTheFilter = dialog->focusWidget() == dialog->filterField();
            QTest::keyClicks(dialog->filterField(), "sf");
            for (int row = 0; row < dialog->labelList()->count(); ++row)
                if (!dialog->labelList()->item(row)->isHidden())
                    shown << dialog->labelList()->item(row)->text();
            QTest::keyClick(dialog->filterField(), Qt::Key_Down); // from Comics/SF to Novels/SF
            chosen = dialog->chosenPath();
            QTest::keyClick(dialog->filterField(), Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject(); // never left waiting
        });
        QTest::keyClick(view, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(typedIntoTheFilter);
        QCOMPARE(shown, QStringList({"Comics/SF", "Novels/SF"}));
        QCOMPARE(chosen, QStringLiteral("Novels/SF"));
        QCOMPARE(tagOf(lib.a), std::optional(lib.sf));
        QCOMPARE(tagOf(lib.d), std::optional(lib.sf));
    }

    // The list keeps a trashed content under its label: Delete must still visibly do something.
    void deleteMarksTheRowAsTrashedInTheList()
    {
        ShelfLibrary lib;
        auto window = shownWindow(true, {0});
        QTableView* table = window->tableviewController()->tableView();
        const int germinal = rowOfTitle(table, "Germinal");
        QVERIFY(germinal >= 0);
        const QModelIndex title = table->model()->index(germinal, 2);
        QVERIFY(title.data(Qt::DecorationRole).isNull());
        QVERIFY(accessibleNames(table).contains("Germinal"));

        table->setFocus();
        table->setCurrentIndex(title);
        table->selectionModel()->select(title, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(table, Qt::Key_Delete);
        QCOMPARE(recycleOf(lib.a), 1);

        const int row = rowOfTitle(table, "Germinal");
        QVERIFY(row >= 0); // still under its label
        const QModelIndex marked = table->model()->index(row, 2);
        QVERIFY(!marked.data(Qt::DecorationRole).value<QIcon>().isNull());
        const QStringList names = accessibleNames(table);
        QVERIFY2(names.contains("Germinal (in the trash)"), qPrintable(names.join('|')));
        QVERIFY(!names.contains("Germinal"));
        QVERIFY(names.contains("Sanshiro"));
        QCOMPARE(marked.data(Qt::ToolTipRole).toString(), QStringLiteral("Germinal (in the trash)"));
        const QModelIndex other = table->model()->index(rowOfTitle(table, "Sanshiro"), 3);
        QVERIFY(other.data(Qt::ForegroundRole).isNull());
        QCOMPARE(table->model()->index(row, 3).data(Qt::ForegroundRole).value<QBrush>().color(),
                 QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    }

    void theMenuBarHoldsTheSameCommands()
    {
        ShelfLibrary lib;
        auto window = shownWindow(false, {0});
        QMenu* menu = window->contentsCommands()->menu();
        QVERIFY(window->window()->menuBar()->actions().contains(menu->menuAction()));
        QStringList items;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                items << action->text();
        QCOMPARE(items, QStringList({"Open", "Open With Default Application", "Show in Folder", "Move to Label",
                                     "Move to Label…", "Move to Trash", "Restore", "Export…", "Copy Title"}));
    }
};

int runContentsCommandsTest(int argc, char** argv)
{
    ContentsCommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ContentsCommandsTest.moc"
