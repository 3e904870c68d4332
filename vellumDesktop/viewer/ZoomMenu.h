#pragma once
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class VellumView;

// The View menu's Zoom submenu for the built-in display: zoom in (Ctrl+=), zoom out (Ctrl+-),
// actual size (Ctrl+0), fit width (Ctrl+8) and fit page (Ctrl+9). Its items are enabled while a
// view with pages is set and can do what they do, and their keys also work in the view's own
// full-screen window. Main thread only.
class ZoomMenu final : public QObject {
    Q_OBJECT
public:
    // Adds the submenu at the end of `viewMenu`.
    ZoomMenu(QMenu* viewMenu, QObject* parent);

    // The view the items act on; nullptr (no content in the built-in display) disables them.
    void setView(VellumView* view);
    // Enables and ticks the items for what the view can do and how it is zoomed now.
    void update();

    QMenu* menu() const { return m_menu; }
    QAction* zoomInItem() const { return m_zoomIn; }
    QAction* zoomOutItem() const { return m_zoomOut; }
    QAction* actualSizeItem() const { return m_actualSize; }
    QAction* fitWidthItem() const { return m_fitWidth; }
    QAction* fitPageItem() const { return m_fitPage; }

signals:
    // One of the items changed the view's zoom.
    void zoomed();

private:
    QAction* addItem(const char* titleKey, const char* name, const QList<QKeySequence>& keys,
                     void (*command)(VellumView&));

    QMenu* m_menu;
    QAction* m_zoomIn = nullptr;
    QAction* m_zoomOut = nullptr;
    QAction* m_actualSize = nullptr;
    QAction* m_fitWidth = nullptr;
    QAction* m_fitPage = nullptr;
    QPointer<VellumView> m_view;
};
