#pragma once
#include <QIcon>
#include <QString>
#include <memory>
#include <vector>

// A node of a tree shown through a TreeController: a title, an icon and ordered children.
// A node belongs to at most one parent; the parent owns its children.
class TreeNode {
public:
    TreeNode() = default;
    virtual ~TreeNode() = default;
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;

    const QString& nodeTitle() const { return m_title; }
    void setNodeTitle(const QString& title) { m_title = title; }
    const QIcon& nodeIcon() const { return m_icon; }
    void setNodeIcon(const QIcon& icon) { m_icon = icon; }
    bool isLeaf() const { return m_isLeaf; }
    void setLeaf(bool leaf) { m_isLeaf = leaf; }

    const std::vector<std::shared_ptr<TreeNode>>& children() const { return m_children; }
    TreeNode* parentNode() const { return m_parent; }
    // Position among the parent's children, -1 for a node without parent.
    int indexInParent() const;

    // Inserts at the position (clamped); the child leaves any earlier parent first.
    void insertChild(std::shared_ptr<TreeNode> child, int index);
    // Removes and returns the child at the position (nullptr when out of range).
    std::shared_ptr<TreeNode> removeChildAt(int index);

private:
    QString m_title;
    QIcon m_icon;
    bool m_isLeaf = false;
    std::vector<std::shared_ptr<TreeNode>> m_children;
    TreeNode* m_parent = nullptr;
};
