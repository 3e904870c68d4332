/*
 * Builds the zoom actions once and sends each through one shared handler to whichever view is set
 * at that moment. setView moves the actions from the old view to the new one, and update works out
 * what is enabled and ticked from the view's state. The handler refreshes the items itself; a zoom
 * changed elsewhere shows here only after a call to update.
 */
#include "viewer/ZoomMenu.h"

#include <QAction>
#include <QMenu>
#include <optional>

#include "common/QNBundle.h"
#include "viewer/VellumView.h"

namespace {

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

} // namespace

ZoomMenu::ZoomMenu(QMenu* viewMenu, QObject* parent)
    : QObject(parent), m_menu(viewMenu->addMenu(localized("VLMenuZoom")))
{
    m_menu->setObjectName(QStringLiteral("zoomMenu"));
    // Ctrl++ is what Qt names zoom in; readers press the key without Shift, Ctrl+=.
    m_zoomIn = addItem("VLMenuZoomIn", "zoomIn", {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence::ZoomIn},
                       [](VellumView& view) { view.zoomIn(); });
    m_zoomOut = addItem("VLMenuZoomOut", "zoomOut", {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
                        [](VellumView& view) { view.zoomOut(); });
    m_actualSize = addItem("VLMenuActualSize", "actualSize", {QKeySequence(Qt::CTRL | Qt::Key_0)},
                           [](VellumView& view) { view.zoomToActualSize(); });
    m_menu->addSeparator();
    m_fitWidth = addItem("VLMenuFitWidth", "fitWidth", {QKeySequence(Qt::CTRL | Qt::Key_8)},
                         [](VellumView& view) { view.setPageZoom(PageZoom::fitWidth()); });
    m_fitPage = addItem("VLMenuFitPage", "fitPage", {QKeySequence(Qt::CTRL | Qt::Key_9)},
                        [](VellumView& view) { view.setPageZoom(PageZoom::fitPage()); });
    m_fitWidth->setCheckable(true);
    m_fitPage->setCheckable(true);
    // Comes last because update dereferences all five items; with no view set yet, it disables
    // them.
    update();
}

// `command` is a plain function pointer, so the lambdas passed in cannot capture; they get the
// view as an argument when triggered.
QAction* ZoomMenu::addItem(const char* titleKey, const char* name, const QList<QKeySequence>& keys,
                           void (*command)(VellumView&))
{
    QAction* item = m_menu->addAction(localized(titleKey));
    item->setObjectName(QString::fromLatin1(name));
    item->setShortcuts(keys);
    item->setShortcutContext(Qt::WindowShortcut);
    connect(item, &QAction::triggered, this, [this, command] {
        // m_view is a QPointer and turns null when the view is destroyed, so a later trigger only
        // refreshes the items.
        if (m_view && m_view->hasPages()) {
            command(*m_view);
            emit zoomed();
        }
        update(); // a checkable item unticks itself when triggered again
    });
    return item;
}

void ZoomMenu::setView(VellumView* view)
{
    if (m_view == view)
        return;
    // Left on the old view, the actions would still answer its keys but act on the new one.
    if (m_view)
        for (QAction* item : m_menu->actions())
            m_view->removeAction(item);
    m_view = view;
    // In full screen the view is a window of its own, which the menu bar's keys do not reach.
    if (m_view)
        m_view->addActions(m_menu->actions());
    update();
}

void ZoomMenu::update()
{
    const bool shown = m_view && m_view->hasPages();
    m_zoomIn->setEnabled(shown && m_view->canZoomIn());
    m_zoomOut->setEnabled(shown && m_view->canZoomOut());
    for (QAction* item : {m_actualSize, m_fitWidth, m_fitPage})
        item->setEnabled(shown);
    // Without pages a plain scale stands in, so neither fit item is ticked.
    const PageZoom zoom = shown ? m_view->pageZoom() : PageZoom::atScale(1);
    m_fitWidth->setChecked(zoom.mode == PageZoom::Mode::FitWidth);
    m_fitPage->setChecked(zoom.mode == PageZoom::Mode::FitPage);
}
