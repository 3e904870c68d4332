#pragma once
#include <QAbstractItemModel>
#include <memory>
#include <vector>

#include "platform/TreeNode.h"

class QItemSelectionModel;

// The model of an outline: root nodes and their children, addressed by index paths (the row at
// each level, outermost first). Insertions, removals and the selection go through it; a view
// shows it with setModel(controller) and setSelectionModel(controller->selectionModel()).
// Main thread only.
class TreeController final : public QAbstractItemModel {
    Q_OBJECT
public:
    using IndexPath = std::vector<int>;

    explicit TreeController(QObject* parent = nullptr);

    // The root nodes, in order.
    std::vector<std::shared_ptr<TreeNode>>& content() { return m_roots; }

    // Inserts the node at the path (its parent is the path without the last index; the last
    // index may equal the parent's child count) and selects it. False, and nothing changed, when
    // the parent does not exist or the position is out of range.
    bool insertObject(std::shared_ptr<TreeNode> node, const IndexPath& path);
    // Removes the node at the path with everything below it; false when there is none.
    bool removeObjectAtIndexPath(const IndexPath& path);
    void removeAllObjects();

    // The node at the path, nullptr when there is none.
    TreeNode* objectAtIndexPath(const IndexPath& path) const;
    IndexPath indexPathOfObject(const TreeNode* node) const;

    // Selects the node at the path; false (selection unchanged) when there is none.
    bool setSelectionIndexPath(const IndexPath& path);
    // The path of the first selected node, empty when nothing is selected.
    IndexPath selectionIndexPath() const;
    // The selected nodes (this controller selects one at a time).
    std::vector<TreeNode*> selectedObjects() const;
    QItemSelectionModel* selectionModel() const { return m_selection; }

    QModelIndex indexForPath(const IndexPath& path) const;
    IndexPath pathForIndex(const QModelIndex& index) const;
    TreeNode* nodeForIndex(const QModelIndex& index) const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Whether titles may be edited in the view (off by default).
    void setEditable(bool editable) { m_editable = editable; }

private:
    const std::vector<std::shared_ptr<TreeNode>>* childrenAt(const IndexPath& parentPath) const;
    int rowOf(const TreeNode* node) const;

    std::vector<std::shared_ptr<TreeNode>> m_roots;
    QItemSelectionModel* m_selection;
    bool m_editable = false;
};
