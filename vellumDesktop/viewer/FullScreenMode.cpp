/*
 * Moves a widget out of its parent into a top-level full-screen window and back. enter() records
 * parent, geometry and layout index before the reparenting that loses them, and leave() restores
 * from them; m_active turns a repeated call of either into a no-op.
 */
#include "viewer/FullScreenMode.h"

#include <QBoxLayout>
#include <QScreen>
#include <QWidget>

void FullScreenMode::enter()
{
    if (m_active)
        return;
    QScreen* screen = m_view->window()->screen();
    m_parent = m_view->parentWidget();
    m_geometry = m_view->geometry();
    m_layoutIndex = m_parent && m_parent->layout() ? m_parent->layout()->indexOf(m_view) : -1;
    m_view->setParent(nullptr, Qt::Window);
    if (screen) {
        m_view->setScreen(screen);
        // The whole screen even where no window manager carries out the full-screen state.
        m_view->setGeometry(screen->geometry());
    }
    m_view->showFullScreen();
    // Escape, which leaves the mode, goes to the view.
    m_view->activateWindow();
    m_view->setFocus(Qt::OtherFocusReason);
    m_active = true;
}

void FullScreenMode::leave()
{
    if (!m_active)
        return;
    m_active = false;
    m_view->setWindowState(m_view->windowState() & ~Qt::WindowFullScreen);
    // m_parent reads null if the parent was deleted meanwhile; the view then stays a window of its
    // own, at its old geometry.
    m_view->setParent(m_parent, Qt::Widget);
    if (auto* box = m_parent ? qobject_cast<QBoxLayout*>(m_parent->layout()) : nullptr)
        box->insertWidget(m_layoutIndex, m_view);
    else if (m_parent && m_parent->layout())
        m_parent->layout()->addWidget(m_view);
    else
        m_view->setGeometry(m_geometry);
    // setParent() hides a widget, so it must be shown again.
    m_view->show();
    if (QWidget* window = m_view->window()) {
        window->activateWindow();
        m_view->setFocus(Qt::OtherFocusReason);
    }
}
