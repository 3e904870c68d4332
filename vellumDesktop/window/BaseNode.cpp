/*
 * Gives a node its default title, a case-insensitive order, a drag test and a flattened subtree.
 */
#include "window/BaseNode.h"

#include <functional>

BaseNode::BaseNode()
{
    setNodeTitle(QStringLiteral("BaseNode Untitled"));
}

bool BaseNode::compare(const BaseNode& other) const
{
    return nodeTitle().toLower() < other.nodeTitle().toLower();
}

bool BaseNode::isDraggable() const
{
    // A node without an address passes this test, so its icon alone decides.
    const bool absolutePath = m_url && m_url->startsWith('/');
    return !absolutePath && !nodeIcon().isNull();
}

std::vector<TreeNode*> BaseNode::descendants() const
{
    // Children A (holding A1) and B give A, A1, B; this node is left out.
    std::vector<TreeNode*> nodes;
    // Depth first with parents before their children, children in order.
    std::function<void(const TreeNode*)> walk = [&](const TreeNode* node) {
        for (const auto& child : node->children()) {
            nodes.push_back(child.get());
            walk(child.get());
        }
    };
    walk(this);
    return nodes;
}
