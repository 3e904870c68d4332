#include "window/LabelCommands.h"

#include <QTimer>
#include <QTreeView>
#include <memory>

#include "window/ChildNode.h"
#include "window/LabelManager.h"
#include "library/LabelMessageQueue.h"
#include "window/LabelNames.h"
#include "window/LibraryView.h"
#include "platform/QNAlertPanel.h"
#include "common/QNBundle.h"
#include "common/QNUtilCodec.h"
#include "common/QNUtilSystem.h"
#include "common/StringResource.h"
#include "platform/TreeController.h"
#include "protocol/VLServerConnectionWrapper.h"
#include "platform/VellumAlertPanel.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDBTransaction.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsTag.h"
#include "database/VellumDB_Label.h"

namespace {

std::string localized(const char* key, const std::optional<std::string>& fallback = std::nullopt)
{
    return QNBundle::mainBundle()->localizedString(key, fallback);
}

void showAlert(const std::string& message)
{
    std::unique_ptr<QNAlertPanel> panel(
        QNAlertPanel::alertWithMessageText(QString::fromStdString(QNBundle::mainBundle()->identifier()),
                                           QString::fromStdString(message), QStringLiteral("OK")));
    panel->runModal();
}

std::string libraryPath()
{
    return VellumDBStartup::DefaultPaths().library;
}

bool isTrashRow(const VellumDB_labeltable& row)
{
    return row.label_id == std::optional<std::string>(VellumDBStartup::kTrashLabelId);
}

// The label stored under `name`: a live user label. Deleted rows keep their names, and the trash
// box's row carries its display name, which a user label may share.
std::optional<VellumDB_labeltable> liveLabelNamed(VellumDB_Label& labels, const std::string& name)
{
    std::vector<VellumDB_labeltable> rows;
    labels.SelectDataArrayByColumn(rows, "name", name);
    for (const auto& row : rows) {
        if (row.delete_flag == 0 && !isTrashRow(row))
            return row;
    }
    return std::nullopt;
}

} // namespace

LabelCommands::LabelCommands(LibraryView& view, LabelMessageQueue& messages) : m_view(view), m_messages(messages)
{ }

TreeNode* LabelCommands::singleSelectedNode() const
{
    const std::vector<TreeNode*> selected = m_view.treeController()->selectedObjects();
    return selected.size() == 1 ? selected.front() : nullptr;
}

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
    for (int counter = 1; m_view.labelManager()->CheckLabelNameAtSelectedLevel(name, LabelManager::Children) == 0;
         ++counter)
        name += QString::number(counter);
    m_view.labelManager()->AddFolder(name);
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
    setTitle(node, typedTitle);
    const QString parentPath = node->parentNode() ? m_view.GetTotalPath(node->parentNode()) + '/' : QString();
    const QString oldPath = parentPath + m_editBeforeTitle;

    if (typedTitle.contains('/') || typedTitle.contains('%') || typedTitle.contains('\'')) {
        // Shown once the edit is over: a modal panel inside the editor's commit would take the
        // editor's focus and close it under the commit.
        QTimer::singleShot(0, m_view.outlineView(), [] {
            std::unique_ptr<VellumAlertPanel> panel(VellumAlertPanel::alertWithMessageText(
                QString::fromStdString(StringResource::getAppName()),
                QString::fromStdString(localized("VErrCannotSlash")), 450, 130, QStringLiteral("OK")));
            panel->runModal();
        });
        setTitle(node, m_editBeforeTitle);
        return false;
    }
    bool keep = true;
    // An empty title would leave the label without a name of its own: undone like a clash.
    if (typedTitle.isEmpty() || (typedTitle != m_editBeforeTitle && isTakenBySibling(node, typedTitle))) {
        setTitle(node, m_editBeforeTitle);
        keep = false;
    }
    UpdateLabelTable(oldPath, m_view.GetTotalPath(node), false);
    return keep;
}

void LabelCommands::editEnded()
{
    if (m_isAddLabel) {
        if (TreeNode* node = editedNode()) {
            QString before;
            CheckChangedLabelName(node->nodeTitle(), before);
        }
    }
    m_editedRow = QPersistentModelIndex();
}

void LabelCommands::removeFolderAction()
{
    TreeNode* node = singleSelectedNode();
    if (!node || isFixedNode(node))
        return;
    std::unique_ptr<VellumAlertPanel> panel(VellumAlertPanel::alertWithMessageText(
        QString::fromStdString(StringResource::getAppName()), QString::fromStdString(localized("VLMsgDeleteFolder")),
        500, 250, QStringLiteral("Cancel"), QStringLiteral("OK")));
    if (panel->runModal() != 2)
        return;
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
    VellumDB_labeltable row;
    row.label_id = QNUtil::base16enc(QNUtil::randomData(8), false);
    row.name = name.toStdString();
    row.last_modify = VellumDB::CurrentUTCTime();
    row.delete_flag = 0;
    row.registerd = 0; // until the server has taken it
    const std::string path = libraryPath();
    VellumDB_Label labels(path);
    labels.OpenContents_DB();
    labels.InsertData(row);
    m_isAddLabel = false;
    m_messages.post("SetLabel", [path, row] {
        auto answer = VLServerConnectionWrapper::SetLabel(row);
        VLServerConnectionWrapper::MarkLabelsRegistered(path, {row}, answer);
        return answer;
    });
}

void LabelCommands::renameLabel(const std::string& oldName, const std::string& newName)
{
    const std::string path = libraryPath();
    // The label, those below it and their contents change together or not at all.
    VellumDBTransaction transaction(path);
    VellumDB_Label labels(transaction);
    labels.OpenContents_DB();
    std::optional<VellumDB_labeltable> row = liveLabelNamed(labels, oldName);
    if (!row)
        return;

    // The labels below first, then the label itself: the order in which they are sent.
    std::vector<VellumDB_labeltable> changed;
    std::vector<VellumDB_labeltable> below;
    labels.GetChildrenByName(below, oldName);
    for (auto& child : below) {
        if (child.delete_flag != 0 || isTrashRow(child))
            continue;
        child.name = newName + child.name->substr(oldName.size());
        child.registerd = 0;
        labels.UpdateData(child);
        changed.push_back(child);
    }
    row->name = newName;
    row->last_modify = VellumDB::CurrentUTCTime();
    row->registerd = 0;
    labels.UpdateData(*row);
    changed.push_back(*row);

    VellumDB_ContentsTag tags(transaction);
    VellumDB_Contents contents(transaction);
    for (const auto& tag : tags.SelectDataByColumnToArray("label_id", row->label_id.value_or("")))
        contents.UpdateLastModify(std::to_string(tag.id));
    transaction.Commit();

    m_messages.post("UpdateLabel", [path, changed] {
        auto answer = VLServerConnectionWrapper::UpdateLabelWithList(changed);
        VLServerConnectionWrapper::MarkLabelsRegistered(path, changed, answer);
        return answer;
    });
}

void LabelCommands::markDeleted(const std::string& name)
{
    const std::string path = libraryPath();
    const std::string now = VellumDB::CurrentUTCTime();
    // The labels, their contents' moves to the trash box and the lost tags: all or nothing.
    VellumDBTransaction transaction(path);
    VellumDB_Label labels(transaction);
    std::vector<VellumDB_labeltable> rows;
    labels.GetAllData(rows);
    std::vector<VellumDB_labeltable> marked;
    for (auto& row : rows) {
        const std::string rowName = row.name.value_or("");
        // The trash box's row is never a user label, whatever its display name.
        if (isTrashRow(row) || !(rowName == name || rowName.starts_with(name + "/")))
            continue;
        row.last_modify = now;
        row.delete_flag = 1;
        row.registerd = 0;
        labels.UpdateData(row);
        marked.push_back(row);
    }

    // Their contents go to the trash box and lose their label.
    VellumDB_ContentsTag tags(transaction);
    VellumDB_Contents contents(transaction);
    std::vector<VLEntityContentsLabel> unlabeled;
    for (const auto& label : marked) {
        const std::string labelId = label.label_id.value_or("");
        const auto tagged = tags.SelectDataByColumnToArray("label_id", labelId);
        tags.DeleteData("label_id", labelId);
        for (const auto& tag : tagged) {
            auto content = contents.SelectDataFromID(tag.id);
            if (!content)
                continue;
            content->recycle = 1;
            contents.UpdateData(*content);
            contents.UpdateLastModify(std::to_string(tag.id));
            unlabeled.push_back({"0", content->download_id.value_or("")});
        }
    }
    transaction.Commit();
    m_messages.post("UpdateLabel", [path, marked] {
        auto answer = VLServerConnectionWrapper::UpdateLabelWithList(marked);
        VLServerConnectionWrapper::MarkLabelsRegistered(path, marked, answer);
        return answer;
    });
    m_messages.post("UpdateContentsLabel",
                    [unlabeled] { return VLServerConnectionWrapper::UpdateContentsLabel(unlabeled); });
}
