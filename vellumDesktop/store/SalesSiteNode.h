#pragma once
#include <QString>
#include <optional>

#include "platform/TreeNode.h"

// A row of the store site list: the site's title, its icon and the address it stands for.
class SalesSiteNode final : public TreeNode {
public:
    explicit SalesSiteNode(const QString& title = QString());

    const std::optional<QString>& urlString() const { return m_url; }
    void setURL(const QString& url) { m_url = url; }

private:
    std::optional<QString> m_url;
};
