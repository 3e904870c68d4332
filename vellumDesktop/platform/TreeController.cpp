/*
 * Presents a forest of shared TreeNode objects as a one-column Qt item model. Three forms of
 * address are converted into each other: index paths, node pointers and QModelIndex values, the
 * last carrying the raw node pointer inside. Structural changes check the path first, then alter
 * the node lists between the begin and end notifications that views and the selection model depend
 * on. Root nodes have no parent pointer, so they are handled through m_roots wherever a parent
 * would otherwise be asked.
 */
#include "platform/TreeController.h"

#include <QItemSelectionModel>

// The selection model is a child of the controller and is deleted with it.
TreeController::TreeController(QObject* parent)
    : QAbstractItemModel(parent), m_selection(new QItemSelectionModel(this, this))
{ }

// An empty parent path means the root list, while nullptr means that the path leads to no node.
const std::vector<std::shared_ptr<TreeNode>>* TreeController::childrenAt(const IndexPath& parentPath) const
{
    if (parentPath.empty())
        return &m_roots;
    TreeNode* parentNode = objectAtIndexPath(parentPath);
    return parentNode ? &parentNode->children() : nullptr;
}

// Path {1, 0} takes the second root, then its first child. An empty path gives nullptr, since it
// names no node; removeObjectAtIndexPath relies on that to return before it computes path.end() -
// 1.
TreeNode* TreeController::objectAtIndexPath(const IndexPath& path) const
{
    const std::vector<std::shared_ptr<TreeNode>>* level = &m_roots;
    TreeNode* node = nullptr;
    for (int row : path) {
        if (!level || row < 0 || row >= static_cast<int>(level->size()))
            return nullptr;
        node = (*level)[row].get();
        level = &node->children();
    }
    return node;
}

int TreeController::rowOf(const TreeNode* node) const
{
    if (node->parentNode())
        return node->indexInParent();
    for (std::size_t i = 0; i < m_roots.size(); ++i) {
        if (m_roots[i].get() == node)
            return static_cast<int>(i);
    }
    return -1;
}

TreeController::IndexPath TreeController::indexPathOfObject(const TreeNode* node) const
{
    IndexPath path;
    // Climbs from the node to its root, putting each row in front so that the outermost comes
    // first. A topmost node that is not in m_roots gets row -1, and the whole path is then given
    // up as empty.
    for (; node; node = node->parentNode()) {
        const int row = rowOf(node);
        if (row < 0)
            return {};
        path.insert(path.begin(), row);
    }
    return path;
}

bool TreeController::insertObject(std::shared_ptr<TreeNode> node, const IndexPath& path)
{
    if (!node || path.empty())
        return false;
    const IndexPath parentPath(path.begin(), path.end() - 1);
    const auto* siblings = childrenAt(parentPath);
    const int row = path.back();
    if (!siblings || row < 0 || row > static_cast<int>(siblings->size()))
        return false;
    // All checks must be finished by here, because beginInsertRows has to be matched by
    // endInsertRows. A row equal to the sibling count passes and appends.
    beginInsertRows(indexForPath(parentPath), row, row);
    if (parentPath.empty())
        m_roots.insert(m_roots.begin() + row, std::move(node));
    else
        objectAtIndexPath(parentPath)->insertChild(std::move(node), row);
    endInsertRows();
    // Selecting must wait until the insertion has ended, as the path is resolved through the model
    // with the new row in it.
    setSelectionIndexPath(path);
    return true;
}

bool TreeController::removeObjectAtIndexPath(const IndexPath& path)
{
    if (!objectAtIndexPath(path))
        return false;
    const IndexPath parentPath(path.begin(), path.end() - 1);
    const int row = path.back();
    // Announced while the node still exists, so that the selection model and views can let go of
    // indexes into the subtree. The erased pointer may be the last owner, which destroys the node
    // before endRemoveRows.
    beginRemoveRows(indexForPath(parentPath), row, row);
    if (parentPath.empty())
        m_roots.erase(m_roots.begin() + row);
    else
        objectAtIndexPath(parentPath)->removeChildAt(row);
    endRemoveRows();
    return true;
}

void TreeController::removeAllObjects()
{
    beginResetModel();
    m_roots.clear();
    endResetModel();
}

bool TreeController::setSelectionIndexPath(const IndexPath& path)
{
    // An empty path also yields an invalid index, so this cannot be used to clear the selection.
    const QModelIndex index = indexForPath(path);
    if (!index.isValid())
        return false;
    m_selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

TreeController::IndexPath TreeController::selectionIndexPath() const
{
    const QModelIndexList rows = m_selection->selectedRows();
    return rows.isEmpty() ? IndexPath{} : pathForIndex(rows.first());
}

std::vector<TreeNode*> TreeController::selectedObjects() const
{
    std::vector<TreeNode*> nodes;
    for (const QModelIndex& index : m_selection->selectedRows())
        nodes.push_back(nodeForIndex(index));
    return nodes;
}

QModelIndex TreeController::indexForPath(const IndexPath& path) const
{
    QModelIndex index;
    for (int row : path) {
        // Each index becomes the parent for the next row, starting from the invalid index that
        // stands for the root level.
        index = this->index(row, 0, index);
        if (!index.isValid())
            return {};
    }
    return index;
}

TreeController::IndexPath TreeController::pathForIndex(const QModelIndex& index) const
{
    return index.isValid() ? indexPathOfObject(nodeForIndex(index)) : IndexPath{};
}

TreeNode* TreeController::nodeForIndex(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TreeController::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    const auto& level = parent.isValid() ? nodeForIndex(parent)->children() : m_roots;
    if (row >= static_cast<int>(level.size()))
        return {};
    // The index holds a plain pointer without ownership, so it must not be used once the node is
    // gone.
    return createIndex(row, 0, level[row].get());
}

QModelIndex TreeController::parent(const QModelIndex& child) const
{
    TreeNode* node = nodeForIndex(child);
    TreeNode* parentNode = node ? node->parentNode() : nullptr;
    // A root node's parent is the invalid index, which is how Qt marks the top level.
    if (!parentNode)
        return {};
    return createIndex(rowOf(parentNode), 0, parentNode);
}

int TreeController::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention for tree models, only column 0 has children.
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(parent.isValid() ? nodeForIndex(parent)->children().size() : m_roots.size());
}

int TreeController::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TreeController::data(const QModelIndex& index, int role) const
{
    const TreeNode* node = nodeForIndex(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->nodeTitle();
    case Qt::DecorationRole:
        return node->nodeIcon();
    default:
        return {};
    }
}

bool TreeController::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TreeNode* node = nodeForIndex(index);
    if (!node || role != Qt::EditRole)
        return false;
    node->setNodeTitle(value.toString());
    // Views repaint the title only when told; both roles are listed because data() answers them
    // with the same text.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags TreeController::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable)
        flags |= Qt::ItemIsEditable;
    return flags;
}
