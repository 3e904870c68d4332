/*
 * Keeps the child list and the child's back pointer in step: both change together when a node is
 * attached or detached.
 */
#include "platform/TreeNode.h"

#include <algorithm>

int TreeNode::indexInParent() const
{
    if (!m_parent)
        return -1;
    const auto& siblings = m_parent->m_children;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this)
            return static_cast<int>(i);
    }
    return -1;
}

void TreeNode::insertChild(std::shared_ptr<TreeNode> child, int index)
{
    if (!child)
        return;
    // Detaching precedes clamping because the old parent may be this node: moving A to index 3 in
    // A, B, C leaves two children, so 3 becomes 2 and the order B, C, A.
    if (TreeNode* old = child->m_parent)
        old->removeChildAt(child->indexInParent());
    index = std::clamp(index, 0, static_cast<int>(m_children.size()));
    child->m_parent = this;
    m_children.insert(m_children.begin() + index, std::move(child));
}

std::shared_ptr<TreeNode> TreeNode::removeChildAt(int index)
{
    if (index < 0 || index >= static_cast<int>(m_children.size()))
        return nullptr;
    std::shared_ptr<TreeNode> child = std::move(m_children[index]);
    m_children.erase(m_children.begin() + index);
    child->m_parent = nullptr;
    return child;
}
