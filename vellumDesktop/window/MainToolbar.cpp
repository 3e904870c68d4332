/*
 * Builds the library window's toolbar and makes its items on demand. The constructor hands
 * itemForIdentifier to Toolbar as the item factory; setUp fills the templates in m_items and then
 * lists the identifiers, which the factory turns into items with image, tooltip and command. What
 * a command does and whether an item is enabled is left to the functions in m_window. initItems
 * can fill the templates for library or viewer use under the same identifiers. placeSearchField
 * works apart from all this and adds a second bar for searching.
 */
#include "window/MainToolbar.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QToolBar>
#include <QWidget>
#include <QWidgetAction>

#include "window/ContentsSearchField.h"
#include "common/QNBundle.h"
#include "platform/ResourceImage.h"
#include "platform/Toolbar.h"
#include "platform/ToolbarItem.h"

namespace {

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

QString infoPlistString(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt, "InfoPlist"));
}

} // namespace

MainToolbar::MainToolbar(QToolBar* bar, Window window, QObject* parent)
    : QObject(parent),
      m_bar(bar),
      m_window(std::move(window)),
      m_toolbar(new Toolbar(QStringLiteral("MainToolbar"), bar, this))
{
    m_toolbar->setItemFactory([this](const QString& identifier) { return itemForIdentifier(identifier); });
}

// An identifier the window has no command for gives a default-constructed one, not an error.
MainToolbar::Command MainToolbar::command(const QString& identifier) const
{
    const auto found = m_window.commands.find(identifier);
    return found == m_window.commands.end() ? Command() : found->second;
}

void MainToolbar::setUp()
{
    // The templates must exist before setItems, because an item made without one gets no image and
    // no label.
    initItems(true);
    // The download item has its own place, position 3, which viewer mode takes it from and the
    // way back gives it again; so the toolbar starts without it and gets it inserted there.
    m_toolbar->setItems({kViewModeItem, kSynchronizeItem, kSeparatorItem, kHelpItem, kFlexibleSpaceItem, kBuyItem});
    if (ToolbarItem* sync = m_toolbar->itemWithIdentifier(kSynchronizeItem))
        sync->setToolTip(infoPlistString("synchronize tip"));
    // Positions count from 0 and include the separator: view mode 0, synchronize 1, separator 2,
    // so the download item lands right before help.
    m_toolbar->insertItemWithItemIdentifier(kDownloadItem, 3);
    m_toolbar->setSelectedItemIdentifier(kViewModeItem);
    // The grid is shown first: the view-mode item offers the list.
    setItemImage(kViewModeItem, ResourceImage::path(QStringLiteral("listmode.tiff")), infoPlistString("list mode"));
    // Otherwise a right-click could reach the main window's own menu, from which toolbars can be
    // hidden.
    m_bar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The buy item has no template, so its tooltip is empty unless m_window.viewerItem supplied
    // the item with one.
    if (ToolbarItem* buy = m_toolbar->itemWithIdentifier(kBuyItem); buy && buy->toolTip().isEmpty())
        buy->setToolTip(localized("VLTitleStoreSites"));
    m_toolbar->nameItemWidgets();
    validate();
}

// Replaces the templates only: items already in the toolbar are not touched here. In viewer use
// the view-mode identifier stands for going back and the synchronize one for full screen. Commands
// are looked up now, so a later change to m_window.commands takes another call to get into the
// templates.
void MainToolbar::initItems(bool libraryMode)
{
    const auto local = [](const char* key) { return localized(key); };
    m_items.clear();
    m_items[kViewModeItem] = {libraryMode ? "viewmode.tiff" : "return.tiff",
                              {},
                              {},
                              infoPlistString(libraryMode ? "thumbnail mode" : "back tip"),
                              command(kViewModeItem)};
    m_items[kSynchronizeItem] = {libraryMode ? "ic_upload.tiff" : "fullscreen.tiff",
                                 {},
                                 {},
                                 infoPlistString(libraryMode ? "synchronize tip" : "fullscreen tip"),
                                 command(kSynchronizeItem)};
    m_items[kDownloadItem] = {"ic_download.tiff", {}, {}, infoPlistString("download tip"), command(kDownloadItem)};
    m_items[kHelpItem] = {"help.tiff", {}, {}, local("HelpToolTip"), command(kHelpItem)};
    m_items["Next"] = {"next.tiff", local("Next"), local("Next"), local("NextToolTip"), command("Next")};
    m_items["Previous"] = {"previous.tiff", local("Previous"), local("Previous"), local("PreviousToolTip"),
                           command("Previous")};
    m_items["ZoomIn"] = {"zoomin.tiff", local("ZoomIn"), local("ZoomIn"), local("ZoomInToolTip"), command("ZoomIn")};
    m_items["ZoomOut"] = {"zoomout.tiff", local("ZoomOut"), local("ZoomOut"), local("ZoomOutToolTip"),
                          command("ZoomOut")};
    m_items["Print"] = {"print.tiff", local("Print"), local("Print"), local("Print"), command("Print")};
}

ToolbarItem* MainToolbar::itemForIdentifier(const QString& identifier)
{
    // An item supplied by the window wins over the templates; an unset function or a null result
    // leads on to the ordinary items below.
    if (ToolbarItem* viewerItem = m_window.viewerItem ? m_window.viewerItem(identifier) : nullptr)
        return viewerItem;
    auto* item = new ToolbarItem(identifier);
    if (identifier == kSeparatorItem) {
        item->action()->setSeparator(true);
        return item;
    }
    if (identifier == kFlexibleSpaceItem || identifier == kSpaceItem) {
        auto* space = new QWidget;
        if (identifier == kFlexibleSpaceItem)
            space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        else
            space->setFixedWidth(16);
        item->setView(space);
        return item;
    }
    if (identifier == kPrintItem) {
        const Command print = command(kPrintItem);
        // There is no return here: a template under the same identifier would replace this action
        // further down, and without one the item keeps just this action.
        item->setAction([this, print](ToolbarItem*) { m_window.run(print); });
    }
    const auto found = m_items.find(identifier);
    if (found == m_items.end())
        return item; // the buy item and the standard items without a template start empty
    const ItemTemplate& made = found->second;
    item->setLabel(made.label);
    item->setPaletteLabel(made.paletteLabel);
    item->setImageFromFile(ResourceImage::path(made.image));
    item->setToolTip(made.toolTip);
    // Copied for the lambda, since initItems clears m_items and would leave a reference to the
    // template dangling.
    const Command action = made.action;
    item->setAction([this, action](ToolbarItem*) { m_window.run(action); });
    item->action()->setEnabled(m_window.isEnabled(item));
    return item;
}

void MainToolbar::setItemImage(const QString& identifier, const QString& imagePath, const QString& toolTip)
{
    ToolbarItem* item = m_toolbar->itemWithIdentifier(identifier);
    if (!item)
        return;
    item->setImageFromFile(imagePath);
    item->setToolTip(toolTip);
    m_toolbar->nameItemWidgets(); // the name follows the tooltip
}

void MainToolbar::setBuyItemHidden(bool hidden)
{
    // Hidden rather than removed, so the item keeps its place for when it comes back.
    if (ToolbarItem* buy = m_toolbar->itemWithIdentifier(kBuyItem))
        buy->action()->setVisible(!hidden);
}

void MainToolbar::validate() const
{
    for (ToolbarItem* item : m_toolbar->items()) {
        if (!item->action()->isSeparator())
            item->action()->setEnabled(m_window.isEnabled(item));
    }
}

QStringList MainToolbar::defaultItemIdentifiers()
{
    // Unlike the layout that setUp builds, this names no separator or space.
    return {kViewModeItem, kSynchronizeItem, kDownloadItem, kHelpItem, kBuyItem};
}

QStringList MainToolbar::allowedItemIdentifiers()
{
    return defaultItemIdentifiers() + QStringList{"Next",     "Previous",    "ZoomIn",       "ZoomOut",
                                                  "Print",    kPrintItem,    kSeparatorItem, kFlexibleSpaceItem,
                                                  kSpaceItem, kCustomizeItem};
}

QStringList MainToolbar::selectableItemIdentifiers()
{
    return {kViewModeItem, kSynchronizeItem, kDownloadItem, kHelpItem, "Next",
            "Previous",    "ZoomIn",         "ZoomOut",     "Print"};
}

ContentsSearchField* MainToolbar::placeSearchField(QMainWindow* window)
{
    auto* searchBar = new QToolBar(window);
    searchBar->setObjectName(QStringLiteral("SearchToolbar"));
    searchBar->setMovable(false);
    searchBar->setFloatable(false);
    searchBar->setContextMenuPolicy(Qt::PreventContextMenu);
    auto* field = new ContentsSearchField(searchBar);
    searchBar->addWidget(field);
    window->addToolBar(Qt::TopToolBarArea, searchBar);
    auto* find = new QAction(window);
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WindowShortcut);
    // The field is the connection's context object, so the connection ends with the field and the
    // captured pointer is not used after that.
    QObject::connect(find, &QAction::triggered, field, [field] {
        field->setFocus(Qt::ShortcutFocusReason);
        field->selectAll();
    });
    // The shortcut works only once its action belongs to a widget; the action is put in no menu or
    // bar here.
    window->addAction(find);
    return field;
}
