/*
 * Supplies the label tests with ways to drive the library window and to read back what it stored.
 * The readers open the library database anew on each call, so they see the stored state and not
 * the window's copy. The window helpers build on each other: shownWindow makes the window visible,
 * pathOf and select choose a label, and commitTitle finishes the editor that an add or rename
 * action opened. Paths and settings come from the current defaults, so a test's library must be
 * set up first.
 */
#include "tests/gui/labels/LabelsTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "window/LabelManager.h"
#include "window/MyWindowController.h"
#include "common/QNBundle.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsTag.h"
#include "database/VellumDB_Label.h"
#include "common/VellumUtilPath.h"

namespace LabelsTest {

void useUnreachableServer()
{
    QTcpServer closed;
    // Port 0 lets the system pick a free port. It is read before closing, since a closed server
    // reports 0, and afterwards nothing listens there.
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    VellumConfigFile().SetConfigInfo("production_host", "127.0.0.1:" + std::to_string(port));
}

std::string localized(const char* key)
{
    return QNBundle::mainBundle()->localizedString(key, std::nullopt);
}

// Deleted labels are included; only the trash box's own row is left out.
std::vector<VellumDB_labeltable> labelRows()
{
    VellumDB_Label labels(VellumDBStartup::DefaultPaths().library);
    labels.OpenContents_DB();
    std::vector<VellumDB_labeltable> rows;
    labels.GetAllData(rows);
    std::erase_if(rows, [](const auto& row) { return row.label_id == std::optional<std::string>("_TRASH_BOX"); });
    return rows;
}

// Returns the first row with that name, deleted or not, so a deleted namesake can hide a later
// one.
std::optional<VellumDB_labeltable> labelNamed(const std::string& name)
{
    for (const auto& row : labelRows()) {
        if (row.name == std::optional(name))
            return row;
    }
    return std::nullopt;
}

VellumDB_contentstable contentRow(std::int32_t id)
{
    VellumDB_Contents contents(VellumDBStartup::DefaultPaths().library);
    contents.OpenContents_DB();
    return contents.SelectDataFromID(id).value_or(VellumDB_contentstable{});
}

// Gives "" both for a content without a tag and for a tag without a label id.
std::string tagOf(std::int32_t id)
{
    VellumDB_ContentsTag tags(VellumDBStartup::DefaultPaths().library);
    tags.OpenContents_DB();
    const auto tag = tags.SelectDataByColumn("id", std::to_string(id));
    return tag ? tag->label_id.value_or("") : std::string();
}

int tagCount(std::int32_t id)
{
    VellumDB_ContentsTag tags(VellumDBStartup::DefaultPaths().library);
    tags.OpenContents_DB();
    return static_cast<int>(tags.SelectDataByColumnToArray("id", std::to_string(id)).size());
}

// The content must exist, because the row is used without a check.
void ageContent(std::int32_t id)
{
    VellumDB_Contents contents(VellumDBStartup::DefaultPaths().library);
    contents.OpenContents_DB();
    auto row = contents.SelectDataFromID(id);
    row->last_modify = "2000-01-01 00:00:00";
    contents.UpdateData(*row);
}

std::string contentsFolder()
{
    return *VellumUtil::GetDirPath(VellumUtil::ContentsDir);
}

std::unique_ptr<MyWindowController> shownWindow()
{
    auto window = std::make_unique<MyWindowController>();
    window->showWindow();
    if (!QTest::qWaitForWindowExposed(window->window()))
        qWarning("the library window was not exposed");
    return window;
}

void select(MyWindowController& window, const TreeController::IndexPath& path)
{
    window.labelManager()->SetSelectedIndexPath(path);
}

TreeController::IndexPath pathOf(MyWindowController& window, const QString& labelPath)
{
    // Moves the selection to the root as a side effect, so callers select the returned path
    // afterwards.
    window.labelManager()->SetSelectedIndexPath({0});
    return window.labelManager()->GetIndexPathFromSpecifledLabel(labelPath);
}

QStringList childTitles(MyWindowController& window, const TreeController::IndexPath& path)
{
    QStringList titles;
    if (const TreeNode* node = window.treeController()->objectAtIndexPath(path)) {
        for (const auto& child : node->children())
            titles << child->nodeTitle();
    }
    return titles;
}

bool commitTitle(MyWindowController& window, const std::optional<QString>& typed)
{
    QLineEdit* editor = nullptr;
    for (QLineEdit* candidate : window.outlineView()->viewport()->findChildren<QLineEdit*>()) {
        if (candidate->isVisible())
            editor = candidate;
    }
    // With no visible editor nothing is typed, and callers use the false to prove that editing was
    // refused.
    if (!editor)
        return false;
    // No value keeps the proposed title, while an empty string clears it.
    if (typed)
        editor->setText(*typed);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits at the next turn of the event loop; the closed editor goes away now.
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletions pending, so they are sent explicitly; otherwise the
    // old editor would remain among the viewport's children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

} // namespace LabelsTest
