#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QToolBar;
class ToolbarItem;

// A toolbar whose items are known by identifier and position, over a QToolBar. Items are made
// by the delegate function when inserted, kept in display order and destroyed when removed.
// Main thread only.
class Toolbar final : public QObject {
    Q_OBJECT
public:
    // Makes a new item for an identifier, or nullptr when it knows none.
    using ItemFactory = std::function<ToolbarItem*(const QString& identifier)>;

    Toolbar(QString identifier, QToolBar* bar, QObject* parent = nullptr);
    Toolbar(const Toolbar&) = delete;
    Toolbar& operator=(const Toolbar&) = delete;

    const QString& identifier() const { return m_identifier; }
    QToolBar* bar() const { return m_bar; }

    void setItemFactory(ItemFactory factory) { m_factory = std::move(factory); }
    // Replaces every item by new ones for the identifiers, in order (the default set).
    void setItems(const QStringList& identifiers);

    // Inserts a new item for the identifier at the position (clamped to 0..count). Returns the
    // item, or nullptr when the factory makes none.
    ToolbarItem* insertItemWithItemIdentifier(const QString& identifier, int index);
    // Removes and destroys the item at the position; nothing for a position out of range.
    void removeItemAtIndex(int index);

    const std::vector<ToolbarItem*>& items() const { return m_items; }
    // Items shown, in order (this toolbar shows all of its items).
    const std::vector<ToolbarItem*>& visibleItems() const { return m_items; }
    QStringList itemIdentifiers() const;
    // The first item with that identifier, nullptr when there is none.
    ToolbarItem* itemWithIdentifier(const QString& identifier) const;
    int indexOfItem(const QString& identifier) const;

    // Gives each item's button its tooltip and, as the name a screen reader says, the item's
    // label or else its tooltip (most items show only an image); an item is named as it is
    // inserted, so this is for labels or tooltips changed afterwards. Spaces and separators are
    // skipped.
    void nameItemWidgets();

    const QString& selectedItemIdentifier() const { return m_selected; }
    void setSelectedItemIdentifier(const QString& identifier) { m_selected = identifier; }

private:
    void nameItemWidget(ToolbarItem* item);

    QString m_identifier;
    QToolBar* m_bar;
    ItemFactory m_factory;
    std::vector<ToolbarItem*> m_items;
    QString m_selected;
};
