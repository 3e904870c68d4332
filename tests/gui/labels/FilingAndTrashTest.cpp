// Filing contents by dropping them on the label outline, the outline's context menu, and
// emptying the trash box.
#include <QAction>
#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "window/ContentsDragData.h"
#include "tests/gui/support/DemoLibrary.h"
#include "window/FileItem.h"
#include "library/LabelMessageQueue.h"
#include "tests/gui/labels/LabelsTestSupport.h"
#include "tests/gui/labels/LabelsTests.h"
#include "tests/gui/support/LibraryFixture.h"
#include "window/MyImageBrowserViewController.h"
#include "window/MyWindowController.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"

using namespace LabelsTest;
using IndexPath = TreeController::IndexPath;
namespace fs = std::filesystem;

namespace {

// Turns a target name from the test table into an outline path: All contents is the first
// top-level row, Unlabeled its first child and the trash box the second top-level row. Other names
// are looked up as label titles, so a label called "all", "unlabeled" or "trash" could not be
// reached this way.
IndexPath targetPath(MyWindowController& window, const QString& target)
{
    if (target == "all")
        return {0};
    if (target == "unlabeled")
        return {0, 0};
    if (target == "trash")
        return {1};
    return pathOf(window, target);
}

// Drops the contents on the outline row, as a drag from a content view ends.
bool dropOn(MyWindowController& window, const IndexPath& path, const QStringList& ids)
{
    QTreeView* outline = window.outlineView();
    // The centre of the row's rectangle is where the drop lands. The row must be laid out and not
    // inside a collapsed parent, or the rectangle is empty, so callers pass a shown window.
    const QPoint position = outline->visualRect(window.treeController()->indexForPath(path)).center();
    // The three events only point to this data, so it has to outlive them all.
    std::unique_ptr<QMimeData> data(ContentsDragData::make(ids));
    // Drag events go to the viewport, because a scroll area receives them there. sendEvent
    // delivers at once, so acceptance can be read right after it, and a refusal at any stage ends
    // the drag as a failed drop.
    QDragEnterEvent enter(position, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(outline->viewport(), &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(position, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(outline->viewport(), &move);
    if (!move.isAccepted() || move.dropAction() != Qt::CopyAction)
        return false;
    QDropEvent drop(position, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(outline->viewport(), &drop);
    return drop.isAccepted();
}

// Reads the name from the row at the time of the call. A row without a name gives the contents
// folder itself with a trailing slash, a path that exists, so an existence check means something
// only while the name is set.
std::string fileOf(std::int32_t id)
{
    return contentsFolder() + "/" + contentRow(id).file_name.value_or("");
}

// As for fileOf, but from the contents info row, which must exist because it is used unchecked.
std::string thumbOf(std::int32_t id)
{
    VellumDB_ContentsInfo info(VellumDBStartup::DefaultPaths().library);
    info.OpenContents_DB();
    return contentsFolder() + "/" + info.SelectDataByColumn("id", std::to_string(id))->thumb_filename.value_or("");
}

// Loads the whole row and writes it back with one field changed, so the other columns keep their
// values. The file on disk is not renamed.
void setFileName(std::int32_t id, const std::string& name)
{
    VellumDB_Contents contents(VellumDBStartup::DefaultPaths().library);
    contents.OpenContents_DB();
    auto row = contents.SelectDataFromID(id);
    row->file_name = name;
    contents.UpdateData(*row);
}

void writeFile(const std::string& path)
{
    std::ofstream(path) << "keep";
}

// The grid holds the contents of the selected row, so the row is selected and the views rebuilt
// before the titles are read. The window is left with that selection.
QStringList gridTitles(MyWindowController& window, const IndexPath& selection)
{
    select(window, selection);
    window.UpdateAllView();
    QStringList titles;
    for (const FileItem& item : window.imageBrowserViewController()->FileItems())
        titles << item.titleName;
    return titles;
}

} // namespace

class FilingAndTrashTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again for each data row, so no row sees the
    // labels, files or settings of the one before.
    void init()
    {
        m_library = std::make_unique<LibraryFixture>();
        useUnreachableServer();
    }
    void cleanup() { m_library.reset(); }

    // Each row starts from the same two contents: one labelled Novels with recycle 0, and one
    // without a label with recycle 1. The columns give their state after both were dropped on the
    // target together.
    void droppedContentsAreFiledUnderTheTarget_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("labelledTag"); // tag of the labelled content afterwards
        QTest::addColumn<QString>("trashedTag"); // tag of the content that was in the trash box
        QTest::addColumn<QList<int>>("recycle"); // of both afterwards
        QTest::addColumn<bool>("touched");
        QTest::newRow("All contents changes nothing") << "all"
                                                      << "Novels"
                                                      << "" << QList<int>{0, 1} << false;
        // Both end with no tag and recycle 0: the first loses Novels, the second leaves the trash
        // box.
        QTest::newRow("Unlabeled takes the label and the trash box away") << "unlabeled"
                                                                          << ""
                                                                          << "" << QList<int>{0, 0} << true;
        // Only the recycle value of the first goes from 0 to 1; its Novels tag stays, and the
        // second stays untagged.
        QTest::newRow("the trash box keeps the labels") << "trash"
                                                        << "Novels"
                                                        << "" << QList<int>{1, 1} << true;
        QTest::newRow("another label files both there") << "Comics"
                                                        << "Comics"
                                                        << "Comics" << QList<int>{0, 0} << true;
    }
    void droppedContentsAreFiledUnderTheTarget()
    {
        QFETCH(QString, target);
        QFETCH(QString, labelledTag);
        QFETCH(QString, trashedTag);
        QFETCH(QList<int>, recycle);
        QFETCH(bool, touched);
        // Maps the titles in the table to label ids. The empty title maps to an empty id, so "no
        // label" is compared in the same way as a real one.
        std::map<QString, std::string> ids{
            {"Novels", DemoLibrary::addLabel("Novels")}, {"Comics", DemoLibrary::addLabel("Comics")}, {"", ""}};
        DemoLibrary::Content labelled;
        labelled.labelId = ids["Novels"];
        DemoLibrary::Content trashed;
        trashed.recycle = 1;
        const std::int32_t first = DemoLibrary::addContent(labelled);
        const std::int32_t second = DemoLibrary::addContent(trashed);
        // Both need an old modification time before the drop, or a row rewritten by it could not
        // be told from one left alone.
        ageContent(first);
        ageContent(second);

        auto window = shownWindow();
        // The drop is accepted for each target, even All contents, where nothing changes.
        // Acceptance alone therefore proves no filing, and the rows are read back below.
        QVERIFY(dropOn(*window, targetPath(*window, target), {QString::number(first), QString::number(second)}));
        QCOMPARE(tagOf(first), ids[labelledTag]);
        QCOMPARE(tagOf(second), ids[trashedTag]);
        // Filing replaces the label instead of adding a second: a content dropped from Novels onto
        // Comics has one tag, not two.
        QVERIFY(tagCount(first) <= 1);
        QCOMPARE(contentRow(first).recycle, recycle[0]);
        QCOMPARE(contentRow(second).recycle, recycle[1]);
        for (std::int32_t id : {first, second})
            QCOMPARE(contentRow(id).last_modify != std::optional<std::string>("2000-01-01 00:00:00"), touched);
        // Label messages are worked off by a queue, so it is drained before the window and then
        // the library are torn down.
        window->labelMessages()->waitUntilIdle();
    }

    void dropsOfForeignDataOrUnknownContentsChangeNothing()
    {
        DemoLibrary::addLabel("Comics");
        auto window = shownWindow();
        const IndexPath comics = pathOf(*window, "Comics");
        // Zero, a negative number, digits followed by letters and an id with no row: the drop is
        // accepted as a whole and the entries are passed over.
        QVERIFY(dropOn(*window, comics, {"0", "-3", "12abc", "999"}));
        QMimeData foreign;
        // The entity x expands to 1, so reading this text as a list of ids would name content 1,
        // whose tags are counted at the end.
        foreign.setText(
            QStringLiteral("<!DOCTYPE plist [<!ENTITY x \"1\">]><plist><array><string>&x;</string></array></plist>"));
        // Hands the data straight to the window, past the drag events. The result is true although
        // nothing is filed, and the same holds for a null target.
        QVERIFY(window->acceptDrop(&foreign, window->treeController()->objectAtIndexPath(comics)));
        QVERIFY(window->acceptDrop(&foreign, nullptr));
        QCOMPARE(tagCount(1), 0);
    }

    void theContextMenuOffersEmptyingOnTheTrashBoxOnly()
    {
        // A label whose title starts with "Trash" shows that the menu depends on the row and not
        // on its text.
        DemoLibrary::addLabel("Trash Later");
        DemoLibrary::Content trashed;
        trashed.recycle = 1;
        const std::int32_t id = DemoLibrary::addContent(trashed);
        auto window = shownWindow();
        QMenu* menu = window->outlineMenu();
        TreeController* tree = window->treeController();
        window->menuNeedsUpdate(menu, tree->indexForPath({1}));
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().front()->text().toStdString(), localized("VLCMClearTrashbox"));
        QVERIFY(menu->actions().front()->isEnabled());
        window->menuNeedsUpdate(menu, QModelIndex()); // no row clicked: as it was
        QCOMPARE(menu->actions().size(), 1);
        window->menuNeedsUpdate(menu, tree->indexForPath(pathOf(*window, "Trash Later")));
        QVERIFY(menu->actions().isEmpty());
        // Only the outline's own menu is filled; another menu stays empty even for the trash box
        // row.
        QMenu other;
        window->menuNeedsUpdate(&other, tree->indexForPath({1}));
        QVERIFY(other.actions().isEmpty());

        // The item empties the trash box.
        VellumConfigFile().SetConfigInfo("msgflag_emptybin", "0");
        // The label row above emptied the menu, so it is filled again before its action can be
        // triggered. With the flag at "0" no question is asked, and trigger returns without a
        // dialog to answer.
        window->menuNeedsUpdate(menu, tree->indexForPath({1}));
        menu->actions().front()->trigger();
        QVERIFY(!fs::exists(fileOf(id)));
    }

    void emptyingTheTrashBoxDeletesTheFilesAndKeepsTheRows_data()
    {
        QTest::addColumn<QString>("flag"); // "msgflag_emptybin" before; "" absent
        QTest::addColumn<QString>("answer"); // "" when no question is expected
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("flagAfter");
        // An empty flag counts as "ask". Answering without ticking the box stores "1", so the
        // question comes again next time.
        QTest::newRow("asked, OK") << ""
                                   << "ok" << true << "1";
        QTest::newRow("asked, OK, not again") << "1"
                                              << "ok, not again" << true << "0";
        QTest::newRow("asked, Cancel") << ""
                                       << "cancel" << false << "1";
        // Ticking the box counts only together with OK: after Cancel the flag is "1" and not "0",
        // so the question is not silenced.
        QTest::newRow("asked, Cancel, not again") << ""
                                                  << "cancel, not again" << false << "1";
        QTest::newRow("not asked") << "0"
                                   << "" << true << "0";
    }
    void emptyingTheTrashBoxDeletesTheFilesAndKeepsTheRows()
    {
        QFETCH(QString, flag);
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        QFETCH(QString, flagAfter);
        const VellumConfigFile config;
        // The row's empty flag is written as an empty string, and the check after the run reads a
        // missing value as empty too.
        config.SetConfigInfo("msgflag_emptybin", flag.toStdString());
        const std::string comics = DemoLibrary::addLabel("Comics");
        DemoLibrary::Content content;
        content.title = "Kept";
        content.labelId = comics;
        const std::int32_t kept = DemoLibrary::addContent(content);
        content.title = "Trashed";
        // The content gets both the trash box tag and recycle 1. The struct is reused below with
        // only its title changed, so "Escaping" and "Linked" lie in the trash box as well and
        // emptying has to deal with them.
        content.labelId = std::string("_TRASH_BOX");
        content.recycle = 1;
        const std::int32_t trashed = DemoLibrary::addContent(content);
        // Names from a server that lead out of the contents folder are left alone.
        const fs::path outside = fs::path(contentsFolder()).parent_path() / "outside.pdf";
        writeFile(outside);
        content.title = "Escaping";
        const std::int32_t escaping = DemoLibrary::addContent(content);
        // Joined to the contents folder, this name resolves to outside.pdf in the parent folder,
        // the file written above.
        setFileName(escaping, "../outside.pdf");
        const fs::path target = fs::path(contentsFolder()).parent_path() / "target.pdf";
        writeFile(target);
        // The link's own name stays inside the folder while its target lies outside. Emptying may
        // remove the link but must not follow it.
        fs::create_symlink(target, fs::path(contentsFolder()) / "link.pdf");
        content.title = "Linked";
        const std::int32_t linked = DemoLibrary::addContent(content);
        setFileName(linked, "link.pdf");
        // Both paths are taken before the run, so the checks afterwards do not depend on what the
        // rows say by then.
        const std::string trashedFile = fileOf(trashed);
        const std::string trashedThumb = thumbOf(trashed);

        auto window = shownWindow();
        QString shown;
        bool asked = false;
        if (!answer.isEmpty()) {
            // Registered before clearGarbage, which does not return until the modal dialog is
            // answered. When no question is expected nothing is registered.
            whenModalAppears([&](QWidget* modal) {
                asked = true;
                shown = modal->findChild<QLabel*>("textMessage")->text();
                // The box is ticked first because the button closes the dialog. For "cancel, not
                // again" the ending ticks the box and the start picks buttonCancel.
                if (answer.endsWith("not again"))
                    QTest::mouseClick(modal->findChild<QCheckBox*>("checkNotShowMsg"), Qt::LeftButton);
                const char* button = answer.startsWith("ok") ? "buttonOK" : "buttonCancel";
                QTest::mouseClick(modal->findChild<QPushButton*>(button), Qt::LeftButton);
            });
        }
        window->clearGarbage();
        QCOMPARE(asked, !answer.isEmpty());
        if (asked)
            QCOMPARE(shown.toStdString(), localized("VLMsgClearTrashbox"));
        QCOMPARE(QString::fromStdString(config.GetConfigInfo("msgflag_emptybin").value_or("")), flagAfter);

        QCOMPARE(fs::exists(trashedFile), !deleted);
        QCOMPARE(fs::exists(trashedThumb), !deleted);
        // After deletion the content is out of the trash box, with recycle 0 and no tag; after
        // Cancel it still has both.
        QCOMPARE(contentRow(trashed).recycle, deleted ? 0 : 1);
        QCOMPARE(tagCount(trashed), deleted ? 0 : 1);
        QCOMPARE(contentRow(trashed).id, trashed); // the rows stay: it can be downloaded again
        QVERIFY(fs::exists(thumbOf(kept)));
        QVERIFY(fs::exists(fileOf(kept)));
        QCOMPARE(tagOf(kept), comics);
        QVERIFY(fs::exists(outside));
        QVERIFY(fs::exists(target));
        // symlink_status looks at the link itself. A plain exists would follow it and report on
        // target.pdf instead.
        QCOMPARE(fs::is_symlink(fs::symlink_status(fs::path(contentsFolder()) / "link.pdf")), !deleted);
        QVERIFY(gridTitles(*window, {0}).contains("Kept"));
        // After emptying, the content has recycle 0 but no file, and it shows neither under All
        // contents nor in the trash box. After Cancel it shows in the trash box only.
        QVERIFY(!gridTitles(*window, {0}).contains("Trashed"));
        QCOMPARE(gridTitles(*window, {1}).contains("Trashed"), !deleted);
    }

private:
    std::unique_ptr<LibraryFixture> m_library;
};

// Lets a shared main run this class beside others. The result of qExec is zero when the tests
// passed, and the caller must have created the application object, since the tests open windows.
int runFilingAndTrashTest(int argc, char** argv)
{
    FilingAndTrashTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FilingAndTrashTest.moc"
