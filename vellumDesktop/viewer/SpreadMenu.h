#pragma once
#include <QObject>
#include <QPointer>

class QAction;
class QActionGroup;
class QMenu;
class VellumView;

// The View menu's Page Layout submenu for the built-in display: Single Page or Two Pages (the
// cover alone, then pairs), and Right to Left. They are enabled while a view with pages
// is set, show its spread, and change it. Main thread only.
class SpreadMenu final : public QObject {
    Q_OBJECT
public:
    // Adds the submenu at the end of `viewMenu`.
    SpreadMenu(QMenu* viewMenu, QObject* parent);

    // The view the items act on; nullptr (no content in the built-in display) disables them.
    void setView(VellumView* view);
    // Enables and ticks the items for the view's spread.
    void update();

    QMenu* menu() const { return m_menu; }
    QAction* singlePageItem() const { return m_singlePage; }
    QAction* twoPagesItem() const { return m_twoPages; }
    QAction* rightToLeftItem() const { return m_rightToLeft; }

signals:
    // One of the items changed the view's spread.
    void spreadChanged();

private:
    void apply();

    QMenu* m_menu;
    QActionGroup* m_group;
    QAction* m_singlePage;
    QAction* m_twoPages;
    QAction* m_rightToLeft;
    QPointer<VellumView> m_view;
};
