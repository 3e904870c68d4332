#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class ContentsSearchField;
class QMainWindow;
class QToolBar;
class Toolbar;
class ToolbarItem;

// The library window's toolbar: one item per identifier made from a template (image, labels,
// tooltip, command), the items and their first state, the buy item's visibility, and the search
// field in a toolbar of its own. The window hands in its commands and says which items are
// enabled; the toolbar knows nothing else of it. Main thread only.
class MainToolbar final : public QObject {
public:
    inline static const QString kViewModeItem = QStringLiteral("NSToolbarViewModeItem");
    inline static const QString kSynchronizeItem = QStringLiteral("NSToolbarSynchronizeItem");
    inline static const QString kDownloadItem = QStringLiteral("NSToolbarDownloadItem");
    inline static const QString kHelpItem = QStringLiteral("NSToolbarHelpItem");
    inline static const QString kBuyItem = QStringLiteral("NSToolbarBuyItem");
    inline static const QString kSeparatorItem = QStringLiteral("NSToolbarSeparatorItem");
    inline static const QString kSpaceItem = QStringLiteral("NSToolbarSpaceItem");
    inline static const QString kFlexibleSpaceItem = QStringLiteral("NSToolbarFlexibleSpaceItem");
    inline static const QString kPrintItem = QStringLiteral("NSToolbarPrintItem");
    inline static const QString kCustomizeItem = QStringLiteral("NSToolbarCustomizeToolbarItem");

    using Command = std::function<void()>;
    struct Window {
        // Runs an item's command the way the window runs its own commands.
        std::function<void(const Command&)> run;
        // The document view's own item for the identifier, or null.
        std::function<ToolbarItem*(const QString& identifier)> viewerItem;
        std::function<bool(const ToolbarItem* item)> isEnabled;
        // The commands of the items: view mode, synchronise, download, help, the pages, the
        // zoom and print, keyed by item identifier ("Print" and kPrintItem print).
        std::map<QString, Command> commands;
    };

    MainToolbar(QToolBar* bar, Window window, QObject* parent = nullptr);

    Toolbar* toolbar() const { return m_toolbar; }

    // The library items in their places, the view-mode item selected and offering the list.
    void setUp();
    // The templates for library mode, or for viewer mode (return and full-screen instead of view
    // mode and synchronise).
    void initItems(bool libraryMode);
    ToolbarItem* itemForIdentifier(const QString& identifier);
    // Sets the image (when the file yields one) and the tooltip of the toolbar's item.
    void setItemImage(const QString& identifier, const QString& imagePath, const QString& toolTip);
    void setBuyItemHidden(bool hidden);
    // Enables each item as the window says.
    void validate() const;

    static QStringList defaultItemIdentifiers();
    static QStringList allowedItemIdentifiers();
    static QStringList selectableItemIdentifiers();

    // The search field at the end of the toolbar row, in a toolbar of its own (out of the items
    // whose positions viewer mode counts on), with the Find shortcut giving it the focus.
    static ContentsSearchField* placeSearchField(QMainWindow* window);

private:
    struct ItemTemplate {
        QString image;
        QString label;
        QString paletteLabel;
        QString toolTip;
        Command action;
    };

    Command command(const QString& identifier) const;

    QToolBar* m_bar;
    Window m_window;
    Toolbar* m_toolbar;
    std::map<QString, ItemTemplate> m_items;
};
