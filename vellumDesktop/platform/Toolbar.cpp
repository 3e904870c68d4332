/*
 * Keeps a list of items and the actions of a QToolBar in step, so that an index means the same
 * place in both. Items come from the factory, pass into this object's ownership on insertion and
 * are deleted on removal. Changes should go through insertItemWithItemIdentifier() and
 * removeItemAtIndex(), which update both sides.
 */
#include "platform/Toolbar.h"

#include <QToolBar>
#include <QWidgetAction>
#include <algorithm>

#include "platform/ToolbarItem.h"

Toolbar::Toolbar(QString identifier, QToolBar* bar, QObject* parent)
    : QObject(parent), m_identifier(std::move(identifier)), m_bar(bar)
{ }

void Toolbar::setItems(const QStringList& identifiers)
{
    // Removes from the end, so no remaining item shifts.
    while (!m_items.empty())
        removeItemAtIndex(static_cast<int>(m_items.size()) - 1);
    // The index is the current count, so an identifier the factory refuses leaves no gap.
    for (const QString& identifier : identifiers)
        insertItemWithItemIdentifier(identifier, static_cast<int>(m_items.size()));
}

ToolbarItem* Toolbar::insertItemWithItemIdentifier(const QString& identifier, int index)
{
    ToolbarItem* item = m_factory ? m_factory(identifier) : nullptr;
    if (!item)
        return nullptr;
    item->setParent(this);
    index = std::clamp(index, 0, static_cast<int>(m_items.size()));
    // A null action makes insertAction() append. With 3 items, index 7 is clamped to 3 and
    // appends, while index 1 inserts before the second item.
    QAction* before = index < static_cast<int>(m_items.size()) ? m_items[index]->action() : nullptr;
    m_bar->insertAction(before, item->action());
    m_items.insert(m_items.begin() + index, item);
    // Comes after insertAction(), since the bar has no widget for an action it does not hold.
    nameItemWidget(item);
    return item;
}

void Toolbar::removeItemAtIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return;
    ToolbarItem* item = m_items[index];
    m_items.erase(m_items.begin() + index);
    // The action is taken off the bar while the item that supplies it still exists.
    m_bar->removeAction(item->action());
    delete item;
}

QStringList Toolbar::itemIdentifiers() const
{
    QStringList identifiers;
    for (const ToolbarItem* item : m_items)
        identifiers << item->itemIdentifier();
    return identifiers;
}

ToolbarItem* Toolbar::itemWithIdentifier(const QString& identifier) const
{
    const int index = indexOfItem(identifier);
    return index < 0 ? nullptr : m_items[index];
}

int Toolbar::indexOfItem(const QString& identifier) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->itemIdentifier() == identifier)
            return static_cast<int>(i);
    }
    return -1;
}

void Toolbar::nameItemWidgets()
{
    for (ToolbarItem* item : m_items)
        nameItemWidget(item);
}

void Toolbar::nameItemWidget(ToolbarItem* item)
{
    QWidget* widget = m_bar->widgetForAction(item->action());
    // Spaces are recognised by "Space" anywhere in the identifier, so another item with that text
    // in its identifier would go unnamed too.
    if (!widget || item->action()->isSeparator() || item->itemIdentifier().contains(QStringLiteral("Space")))
        return;
    widget->setAccessibleName(item->label().isEmpty() ? item->toolTip() : item->label());
    widget->setToolTip(item->toolTip());
}
