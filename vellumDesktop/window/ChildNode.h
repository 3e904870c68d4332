#pragma once
#include <QString>

#include "window/BaseNode.h"

// The class of every node of the label tree (the store site list has SalesSiteNode).
class ChildNode final : public BaseNode {
public:
    explicit ChildNode(const QString& title = QString());

    const QString& description() const { return m_description; }
    void setDescription(const QString& description) { m_description = description; }
    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

private:
    QString m_description = QStringLiteral("- empty description -");
    QString m_text;
};
