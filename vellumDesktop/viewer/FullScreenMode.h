#pragma once
#include <QPointer>
#include <QRect>

class QWidget;

// A view's own full-screen mode: the view leaves its place in the window for a full-screen
// window of its own on the screen of the window it was in, and goes back to the same place
// when it leaves the mode. Main thread only.
class FullScreenMode final {
public:
    explicit FullScreenMode(QWidget* view) : m_view(view) { }
    FullScreenMode(const FullScreenMode&) = delete;
    FullScreenMode& operator=(const FullScreenMode&) = delete;

    bool isActive() const { return m_active; }
    // Nothing when already in full-screen mode.
    void enter();
    // Nothing when not in full-screen mode.
    void leave();

private:
    QWidget* m_view;
    QPointer<QWidget> m_parent;
    int m_layoutIndex = -1;
    QRect m_geometry;
    bool m_active = false;
};
