#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "platform/TreeNode.h"

// A node of the label tree: a title, an icon, children and, optionally, an address.
class BaseNode : public TreeNode {
public:
    BaseNode();

    const std::optional<QString>& urlString() const { return m_url; }
    void setURL(const QString& url) { m_url = url; }

    // Orders two nodes by their titles in lower case.
    bool compare(const BaseNode& other) const;
    // True when the address is not an absolute path and the node has an icon.
    bool isDraggable() const;
    // Every node below this one, depth first, parents before their children.
    std::vector<TreeNode*> descendants() const;

private:
    std::optional<QString> m_url;
};
