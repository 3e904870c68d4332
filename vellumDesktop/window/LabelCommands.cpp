/*
 * Carries out the add, rename and delete commands on labels, keeps the tree and the label table in
 * step and posts the changes for the web library. Adding or renaming spans two calls: the action
 * notes the old title, the add flag and the edited row and opens the inline editor;
 * CheckChangedLabelName or editEnded later reads those fields, settles the title and calls
 * UpdateLabelTable. That method chooses between storing, renaming and marking deleted. Database
 * work runs in the calling thread, and the queue sends the resulting rows afterwards.
 */
#include "window/LabelCommands.h"

#include <QTimer>
#include <QTreeView>
#include <memory>

#include "window/ChildNode.h"
#include "window/LabelManager.h"
#include "library/LabelEditing.h"
#include "library/LabelMessageQueue.h"
#include "window/LabelNames.h"
#include "window/LibraryView.h"
#include "platform/QNAlertPanel.h"
#include "common/QNBundle.h"
#include "common/StringResource.h"
#include "platform/TreeController.h"
#include "protocol/VLServerConnectionWrapper.h"
#include "platform/VellumAlertPanel.h"
#include "database/VellumDBStartup.h"

namespace {

std::string localized(const char* key, const std::optional<std::string>& fallback = std::nullopt)
{
    return QNBundle::mainBundle()->localizedString(key, fallback);
}

void showAlert(const std::string& message)
{
    std::unique_ptr<QNAlertPanel> panel(QNAlertPanel::alertWithMessageText(
        QString::fromStdString(QNBundle::mainBundle()->identifier()), QString::fromStdString(message),
        QString::fromStdString(localized("VLButtonOK"))));
    panel->runModal();
}

std::string libraryPath()
{
    return VellumDBStartup::DefaultPaths().library;
}

} // namespace

LabelCommands::LabelCommands(LibraryView& view, LabelMessageQueue& messages) : m_view(view), m_messages(messages)
{ }

TreeNode* LabelCommands::singleSelectedNode() const
{
    const std::vector<TreeNode*> selected = m_view.treeController()->selectedObjects();
    return selected.size() == 1 ? selected.front() : nullptr;
}

// The persistent index follows its row when rows are added or removed around it. It is invalid
// when no edit is open or its row is gone, and then the selection decides.
TreeNode* LabelCommands::editedNode() const
{
    if (m_editedRow.isValid())
        return m_view.treeController()->nodeForIndex(m_editedRow);
    return singleSelectedNode();
}

bool LabelCommands::isTakenBySibling(const TreeNode* node, const QString& title)
{
    const TreeNode* parent = node->parentNode();
    if (!parent)
        return true; // a root is never retitled
    for (const auto& sibling : parent->children()) {
        // The node itself is passed over because CheckChangedLabelName has already written the new
        // title into it. The comparison is case-sensitive, so "books" and "Books" can stand side
        // by side.
        if (sibling.get() != node && dynamic_cast<const ChildNode*>(sibling.get()) && sibling->nodeTitle() == title)
            return true;
    }
    return false;
}

bool LabelCommands::isFixedNode(const TreeNode* node) const
{
    // By position: a label below another may carry a fixed node's title.
    const TreeController::IndexPath path = m_view.treeController()->indexPathOfObject(node);
    return path == TreeController::IndexPath{0} || path == TreeController::IndexPath{1} ||
           path == m_view.labelManager()->unlabeledPath();
}

void LabelCommands::setTitle(TreeNode* node, const QString& title)
{
    TreeController* tree = m_view.treeController();
    tree->setData(tree->indexForPath(tree->indexPathOfObject(node)), title, Qt::EditRole);
}

void LabelCommands::beginEditingSelectedRow()
{
    TreeController* tree = m_view.treeController();
    const QModelIndex index = tree->indexForPath(tree->selectionIndexPath());
    m_editedRow = index;
    m_view.outlineView()->scrollTo(index);
    m_view.outlineView()->edit(index);
}

void LabelCommands::addFolderAction()
{
    TreeNode* node = singleSelectedNode();
    if (!node) {
        showAlert(localized("VLErrSelectOneLabel", "複数選択また選択なしになりました。"));
        return;
    }
    const TreeController::IndexPath path = m_view.treeController()->indexPathOfObject(node);
    if (path == TreeController::IndexPath{1} || path == m_view.labelManager()->unlabeledPath()) {
        showAlert(localized("VLErrAddLabelToFixed", "ごみ箱或は未分類にラベルを追加することができません。"));
        return;
    }
    // Each counter is appended to the previous candidate: Untitled, Untitled1, Untitled12, ...
    QString name = QStringLiteral("Untitled");
    // Relies on the single-selection check above: with nothing selected the answer would be 0 for
    // every name, and the name would grow without end.
    for (int counter = 1; m_view.labelManager()->CheckLabelNameAtSelectedLevel(name, LabelManager::Children) == 0;
         ++counter)
        name += QString::number(counter);
    m_view.labelManager()->AddFolder(name);
    // Both fields are set before the editor opens: CheckChangedLabelName restores this title on a
    // refusal, and the flag makes UpdateLabelTable store a new row instead of renaming one.
    m_editBeforeTitle = name;
    m_isAddLabel = true;
    beginEditingSelectedRow();
}

void LabelCommands::editFolderNameAction()
{
    TreeNode* node = singleSelectedNode();
    if (!node || isFixedNode(node))
        return;
    m_editBeforeTitle = node->nodeTitle();
    m_isAddLabel = false;
    beginEditingSelectedRow();
}

bool LabelCommands::CheckChangedLabelName(const QString& typedTitle, QString& editBeforeTitle)
{
    editBeforeTitle = m_editBeforeTitle;
    TreeNode* node = editedNode();
    if (!node)
        return true;
    // The typed title goes into the tree first so that GetTotalPath gives the new path below. The
    // old path must therefore be put together from the parent: Books retitled Novels gives All
    // contents/Books as old and All contents/Novels as new.
    setTitle(node, typedTitle);
    const QString parentPath = node->parentNode() ? m_view.GetTotalPath(node->parentNode()) + '/' : QString();
    const QString oldPath = parentPath + m_editBeforeTitle;

    if (typedTitle.contains('/') || typedTitle.contains('%') || typedTitle.contains('\'')) {
        // Shown once the edit is over: a modal panel inside the editor's commit would take the
        // editor's focus and close it under the commit.
        QTimer::singleShot(0, m_view.outlineView(), [] {
            std::unique_ptr<VellumAlertPanel> panel(
                VellumAlertPanel::alertWithMessageText(QString::fromStdString(StringResource::getAppName()),
                                                       QString::fromStdString(localized("VErrCannotSlash")), 450, 130,
                                                       QString::fromStdString(localized("VLButtonOK"))));
            panel->runModal();
        });
        // Returns before UpdateLabelTable with the add flag untouched: a just-added label is still
        // waiting to be stored, and editEnded does that under this restored title.
        setTitle(node, m_editBeforeTitle);
        return false;
    }
    bool keep = true;
    // An empty title would leave the label without a name of its own: undone like a clash.
    if (typedTitle.isEmpty() || (typedTitle != m_editBeforeTitle && isTakenBySibling(node, typedTitle))) {
        setTitle(node, m_editBeforeTitle);
        keep = false;
    }
    // Reached after a silent refusal as well. An added label is then stored under its old title;
    // for an existing one both paths are equal, as the title was put back.
    UpdateLabelTable(oldPath, m_view.GetTotalPath(node), false);
    return keep;
}

void LabelCommands::editEnded()
{
    // storeNewLabel clears the flag, so a label that a commit has already stored is not stored
    // again. An abandoned rename leaves the table as it is.
    if (m_isAddLabel) {
        if (TreeNode* node = editedNode()) {
            QString before;
            CheckChangedLabelName(node->nodeTitle(), before);
        }
    }
    // Cleared last, because editedNode above still needs the row.
    m_editedRow = QPersistentModelIndex();
}

void LabelCommands::removeFolderAction()
{
    TreeNode* node = singleSelectedNode();
    if (!node || isFixedNode(node))
        return;
    std::unique_ptr<VellumAlertPanel> panel(VellumAlertPanel::alertWithMessageText(
        QString::fromStdString(StringResource::getAppName()), QString::fromStdString(localized("VLMsgDeleteFolder")),
        500, 250, QString::fromStdString(localized("VLButtonCancel")),
        QString::fromStdString(localized("VLButtonOK"))));
    if (panel->runModal() != 2)
        return;
    // The table comes first: GetTotalPath needs the node still in its place, and a database
    // failure raised here leaves the label in the tree.
    UpdateLabelTable(m_view.GetTotalPath(node), QString(), true);
    TreeController* tree = m_view.treeController();
    TreeController::IndexPath path = tree->indexPathOfObject(node);
    tree->removeObjectAtIndexPath(path);
    // The parent is shown next, with the contents that stayed.
    path.pop_back();
    m_view.labelManager()->SetSelectedIndexPath(path);
    m_view.UpdateAllView();
}

void LabelCommands::UpdateLabelTable(const QString& oldPath, const QString& newPath, bool deleteLabel)
{
    // Paths are cut down to stored names: All contents/Books/SF becomes Books/SF. Deletion wins
    // over the add flag, and adding makes no use of the old name.
    const std::string oldName = LabelNames::withoutAllContents(oldPath).toStdString();
    const std::string newName = LabelNames::withoutAllContents(newPath).toStdString();
    if (deleteLabel)
        markDeleted(oldName);
    else if (m_isAddLabel)
        storeNewLabel(QString::fromStdString(newName));
    else
        renameLabel(oldName, newName);
}

void LabelCommands::storeNewLabel(const QString& name)
{
    const std::string path = libraryPath();
    const VellumDB_labeltable row = VellumLibrary::AddLabel(path, name.toStdString());
    // Cleared once the row is in the table; if AddLabel throws, the flag stays set and the label
    // still counts as added.
    m_isAddLabel = false;
    // The path and the row are captured by value because the queue runs this on its own thread,
    // possibly after the method has returned.
    m_messages.post("SetLabel", [path, row] { return VellumLibrary::SendNewLabel(path, row); });
}

void LabelCommands::renameLabel(const std::string& oldName, const std::string& newName)
{
    const std::string path = libraryPath();
    const std::vector<VellumDB_labeltable> changed = VellumLibrary::RenameLabel(path, oldName, newName);
    if (changed.empty())
        return;
    m_messages.post("UpdateLabel", [path, changed] { return VellumLibrary::SendChangedLabels(path, changed); });
}

void LabelCommands::markDeleted(const std::string& name)
{
    const std::string path = libraryPath();
    const VellumLibrary::DeletedLabels deleted = VellumLibrary::MarkLabelDeleted(path, name);
    // The queue keeps the posting order, so the deleted labels are reported before
    // UpdateContentsLabel goes out.
    m_messages.post("UpdateLabel",
                    [path, marked = deleted.marked] { return VellumLibrary::SendChangedLabels(path, marked); });
    m_messages.post("UpdateContentsLabel", [unlabeled = deleted.unlabeled] {
        return VLServerConnectionWrapper::UpdateContentsLabel(unlabeled);
    });
}
