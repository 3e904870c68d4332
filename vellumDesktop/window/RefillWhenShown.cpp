#include "window/RefillWhenShown.h"

#include <QEvent>
#include <QWidget>

RefillWhenShown::RefillWhenShown(QWidget* view, std::function<void()> refill, QObject* parent)
    : QObject(parent), m_view(view), m_refill(std::move(refill))
{
    view->installEventFilter(this);
}

bool RefillWhenShown::held()
{
    if (!m_view)
        return false;
    // Shown, or shown with its window once that opens: a page of a tab widget that is not
    // current, or a part the window hid, is hidden to its window.
    QWidget* window = m_view->window();
    if (window == m_view || m_view->isVisibleTo(window))
        return false;
    m_due = true;
    return true;
}

bool RefillWhenShown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::Show && m_due) {
        m_due = false;
        m_refill();
    }
    return QObject::eventFilter(watched, event);
}
