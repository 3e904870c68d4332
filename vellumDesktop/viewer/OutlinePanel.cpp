/*
 * Turns a flat list of outline entries into a tree and reports the page of a chosen entry. Each
 * tree item carries its page number as user data, so that handleItem() needs no link back to the
 * outline once setOutline() returns. The tree and the note share one layout, and setOutline()
 * shows one of them at a time.
 */
#include "viewer/OutlinePanel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>
#include <vector>

#include "common/QNBundle.h"
#include "viewer/DocumentOutline.h"

namespace {

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

} // namespace

OutlinePanel::OutlinePanel(QWidget* parent)
    : QWidget(parent), m_tree(new QTreeWidget(this)), m_emptyNote(new QLabel(localized("VLMsgNoOutline"), this))
{
    setObjectName(QStringLiteral("outlinePanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    layout->addWidget(m_emptyNote);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setUniformRowHeights(true); // long outlines scroll without measuring every row
    m_tree->setAccessibleName(localized("VLTitleOutline"));
    m_emptyNote->setAlignment(Qt::AlignCenter);
    m_emptyNote->setWordWrap(true);
    // A click or Enter goes to the page; arrows move among the entries without going.
    connect(m_tree, &QTreeWidget::itemClicked, this, &OutlinePanel::handleItem);
    connect(m_tree, &QTreeWidget::itemActivated, this, &OutlinePanel::handleItem);
    // Starts in the empty state, with the note visible and the tree hidden.
    clear();
}

void OutlinePanel::setOutline(const DocumentOutline& outline)
{
    m_tree->clear();
    std::vector<QTreeWidgetItem*> items;
    items.reserve(outline.entries().size());
    QList<QTreeWidgetItem*> topLevel;
    for (const DocumentOutline::Entry& entry : outline.entries()) {
        // items runs parallel to the entries, so a parent index finds its item directly; this
        // needs a parent to come before its children. A negative index marks a top-level entry.
        QTreeWidgetItem* parent = entry.parent >= 0 ? items[size_t(entry.parent)] : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem;
        item->setText(0, entry.title);
        item->setToolTip(0, entry.title);
        item->setData(0, Qt::UserRole, entry.page);
        // An entry without a page can't be selected but stays enabled, so its children can still
        // be reached.
        if (entry.page < 0)
            item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        if (!parent)
            topLevel.append(item);
        items.push_back(item);
    }
    m_tree->addTopLevelItems(topLevel);
    const bool empty = items.empty();
    m_tree->setVisible(!empty);
    m_emptyNote->setVisible(empty);
}

void OutlinePanel::clear()
{
    setOutline(DocumentOutline());
}

void OutlinePanel::handleItem(QTreeWidgetItem* item)
{
    // Clicks on entries without a page arrive here too, and their negative number stops them.
    const int page = item ? item->data(0, Qt::UserRole).toInt() : -1;
    if (page >= 0)
        emit pageRequested(page);
}
