/*
 * Fills the label tree from the label table and turns label paths into index paths. UpdateLabel
 * empties the tree, and AddEntries then puts in the fixed nodes and walks each stored path from
 * All contents, adding the nodes it lacks. The walks compare titles level by level through
 * isExistNodeEx, with childrenOf giving the next level. The tree controller holds the selection,
 * while the manager keeps the last path built and the place of Unlabeled.
 */
#include "window/LabelManager.h"

#include <QTreeView>

#include "window/ChildNode.h"
#include "window/LabelNames.h"
#include "platform/ResourceImage.h"
#include "store/SalesSites.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Label.h"
#include "common/VellumUtilPath.h"

namespace {

std::shared_ptr<ChildNode> makeNode(const QString& title, const QIcon& icon)
{
    auto node = std::make_shared<ChildNode>(title);
    node->setNodeIcon(icon);
    return node;
}

// Path components; titles never contain "/", so empty components come only from stray slashes.
QStringList components(const QString& path)
{
    return path.split('/', Qt::SkipEmptyParts);
}

} // namespace

LabelManager::LabelManager(QTreeView* outline, TreeController* tree)
    : m_outline(outline), m_tree(tree), m_folderIcon(ResourceImage::folderIcon())
{ }

std::vector<TreeNode*> LabelManager::childrenOf(const TreeNode* node)
{
    std::vector<TreeNode*> nodes;
    if (node) {
        for (const auto& child : node->children())
            nodes.push_back(child.get());
    }
    return nodes;
}

// The position counts entries that are not a ChildNode too, so it can serve directly as the next
// number of an index path.
int LabelManager::isExistNodeEx(const QString& title, const std::vector<TreeNode*>& nodes)
{
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (dynamic_cast<const ChildNode*>(nodes[i]) && nodes[i]->nodeTitle() == title)
            return static_cast<int>(i);
    }
    return -1;
}

LabelManager::IndexPath LabelManager::SetRootFolder(IndexPath& unlabeledPath)
{
    // Counts on an empty tree: the trash box goes in at [0] and is pushed to [1] when All contents
    // is inserted before it. Unlabeled comes last, as its parent must exist.
    m_tree->insertObject(makeNode(LabelNames::trashBox(), ResourceImage::fullTrashIcon()),
                         {static_cast<int>(m_tree->content().size())});
    m_tree->insertObject(makeNode(LabelNames::allContents(), ResourceImage::icon(QStringLiteral("global.tiff"))), {0});
    m_tree->insertObject(makeNode(LabelNames::unlabeled(), ResourceImage::icon(QStringLiteral("tray.ico"))), {0, 0});
    m_tree->setSelectionIndexPath({0});
    unlabeledPath = {0, 0};
    m_unlabeledPath = unlabeledPath;
    return {0};
}

QStringList LabelManager::GetAllLabel() const
{
    VellumDB_Label table(VellumDBStartup::DefaultPaths().library);
    table.OpenContents_DB();
    std::vector<VellumDB_labeltable> rows;
    table.GetAllData(rows);
    QStringList paths;
    const QString all = LabelNames::allContents();
    for (const auto& row : rows) {
        if (row.delete_flag != 0 || row.label_id.value_or("") == VellumDBStartup::kTrashLabelId)
            continue;
        // A row without a name gives a path with the root title alone, for which AddEntries adds
        // no node.
        paths << all + '/' + QString::fromStdString(row.name.value_or(""));
    }
    return paths;
}

void LabelManager::AddEntries(const QStringList& labelPaths)
{
    IndexPath unlabeled;
    SetRootFolder(unlabeled);
    std::vector<TreeNode*> current = selectedObjects();
    m_cursor = m_tree->selectionIndexPath();
    for (const QString& path : labelPaths) {
        m_cursor = m_tree->selectionIndexPath();
        const QStringList parts = components(path);
        for (int i = 0; i < parts.size(); ++i) {
            const int found = isExistNodeEx(parts[i], current);
            if (found >= 0) {
                // The first component is All contents, and the cursor already holds its 0.
                if (i > 0)
                    m_cursor.push_back(found);
                current = childrenOf(current[found]);
            } else {
                // Everything below a new node is new as well.
                m_cursor.push_back(static_cast<int>(current.size()));
                // With only Unlabeled below the root, All contents/Books/SF puts Books at [0, 1]
                // and SF at [0, 1, 0]; a later All contents/Books/Art finds Books and puts Art at
                // [0, 1, 1].
                m_tree->insertObject(makeNode(parts[i], m_folderIcon), m_cursor);
                current.clear();
            }
        }
        // The next path starts from the root again, whatever the inserts did to the selection.
        m_tree->setSelectionIndexPath({0});
        current = selectedObjects();
    }
    if (m_outline)
        m_outline->collapse(m_tree->indexForPath(m_tree->selectionIndexPath()));
    // A cursor of one number means that the last path built no label, so Unlabeled is selected.
    // This follows the collapse because scrolling to a label opens its parents again.
    SetSelectedIndexPath(m_cursor.size() > 1 ? m_cursor : unlabeled);
}

void LabelManager::UpdateLabel()
{
    m_tree->removeAllObjects();
    AddEntries(GetAllLabel());
}

LabelManager::IndexPath LabelManager::GetIndexPathFromSpecifledLabel(const QString& labelPath)
{
    const QString all = LabelNames::allContents();
    if (labelPath == all)
        return {0};
    if (labelPath == LabelNames::trashBox())
        return {1};
    // Only a leading All-contents title counts: a label deeper down may carry the same title.
    const QString full = labelPath.startsWith(all + '/') ? labelPath : all + '/' + labelPath;
    IndexPath result{0};
    // Needs [0] selected: with a label of another title selected, the first component is not found
    // and the answer is [0]. If Books at [0, 1] has no child SF, Books/SF gives [0, 1]: two
    // numbers, where a full match has three.
    std::vector<TreeNode*> current = selectedObjects();
    const QStringList parts = components(full);
    for (int i = 0; i < parts.size(); ++i) {
        const int found = isExistNodeEx(parts[i], current);
        if (found < 0)
            break;
        if (i > 0)
            result.push_back(found);
        current = childrenOf(current[found]);
    }
    return result;
}

void LabelManager::SetSelectedIndexPath(const IndexPath& path)
{
    if (!m_tree->setSelectionIndexPath(path))
        return;
    if (m_outline)
        m_outline->scrollTo(m_tree->indexForPath(path));
}

void LabelManager::SetSelectedIndexPathInUnlabeled()
{
    // Until SetRootFolder has run the stored path is empty; [0, 0] is where that method puts
    // Unlabeled.
    SetSelectedIndexPath(m_unlabeledPath.empty() ? IndexPath{0, 0} : m_unlabeledPath);
}

int LabelManager::CheckLabelNameAtSelectedLevel(const QString& title, int level) const
{
    const std::vector<TreeNode*> selected = selectedObjects();
    if (selected.empty())
        return 0;
    const TreeNode* node = selected.front();
    const TreeNode* owner = nullptr;
    if (level == Siblings)
        owner = node->parentNode();
    else if (level == Children)
        owner = node;
    if (!owner)
        return 0;
    for (const auto& child : owner->children()) {
        // Matters for siblings, where the selected label would otherwise clash with itself.
        if (child.get() == node)
            continue;
        if (dynamic_cast<const ChildNode*>(child.get()) && child->nodeTitle() == title)
            return 0;
    }
    return 1;
}

void LabelManager::AddFolder(const QString& title)
{
    const IndexPath selection = m_tree->selectionIndexPath();
    if (!selection.empty()) {
        IndexPath path = selection;
        // The child count is the position after the last child: below [0, 2] with three children
        // the new label gets [0, 2, 3].
        path.push_back(static_cast<int>(m_tree->objectAtIndexPath(selection)->children().size()));
        m_tree->insertObject(makeNode(title, m_folderIcon), path);
        if (m_outline)
            m_outline->scrollTo(m_tree->indexForPath(path));
        return;
    }
    if (!m_tree->content().empty()) {
        m_tree->setSelectionIndexPath({0});
        return;
    }
    m_tree->insertObject(makeNode(title, m_folderIcon), {0});
}

// ---- Store site list

std::vector<VellumDB_salestable> LabelManager::GetAllSalesInfo(const QString& contentId)
{
    return SalesSites::ofContent(contentId);
}
