/*
 * Builds the submenu and keeps its ticks equal to the view's spread. A triggered item runs
 * apply(), which reads the ticks, sets the spread on the view and ends in update(), which writes
 * the ticks back from the view. The view holds the state, not the menu.
 */
#include "viewer/SpreadMenu.h"

#include <QAction>
#include <QActionGroup>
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

SpreadMenu::SpreadMenu(QMenu* viewMenu, QObject* parent)
    : QObject(parent), m_menu(viewMenu->addMenu(localized("VLMenuPageLayout"))), m_group(new QActionGroup(this))
{
    m_menu->setObjectName(QStringLiteral("pageLayoutMenu"));
    m_singlePage = m_menu->addAction(localized("VLMenuSinglePage"));
    m_singlePage->setObjectName(QStringLiteral("singlePage"));
    m_twoPages = m_menu->addAction(localized("VLMenuTwoPages"));
    m_twoPages->setObjectName(QStringLiteral("twoPages"));
    m_menu->addSeparator();
    m_rightToLeft = m_menu->addAction(localized("VLMenuRightToLeft"));
    m_rightToLeft->setObjectName(QStringLiteral("rightToLeft"));
    for (QAction* item : {m_singlePage, m_twoPages, m_rightToLeft}) {
        item->setCheckable(true);
        // Connected to triggered, which setChecked() does not emit, so the ticks set by update()
        // never lead back into apply().
        connect(item, &QAction::triggered, this, &SpreadMenu::apply);
    }
    // Only the two layouts exclude each other; the reading direction stays outside the group and
    // combines with either.
    m_group->addAction(m_singlePage);
    m_group->addAction(m_twoPages);
    m_group->setExclusive(true);
    update();
}

void SpreadMenu::setView(VellumView* view)
{
    m_view = view;
    update();
}

void SpreadMenu::apply()
{
    if (m_view && m_view->hasPages()) {
        m_view->setSpread({m_twoPages->isChecked() ? PageSpread::Mode::TwoPages : PageSpread::Mode::Single,
                           m_rightToLeft->isChecked()});
        emit spreadChanged();
    }
    // Qt has already toggled the chosen item by now, so this also puts the ticks back when there
    // was no view to change.
    update();
}

void SpreadMenu::update()
{
    const bool shown = m_view && m_view->hasPages();
    const PageSpread spread = shown ? m_view->spread() : PageSpread::single();
    for (QAction* item : {m_singlePage, m_twoPages, m_rightToLeft})
        item->setEnabled(shown);
    m_singlePage->setChecked(spread.mode == PageSpread::Mode::Single);
    m_twoPages->setChecked(spread.mode == PageSpread::Mode::TwoPages);
    m_rightToLeft->setChecked(spread.rightToLeft);
}
