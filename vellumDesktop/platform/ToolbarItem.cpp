/*
 * Wraps one QWidgetAction, which stores the text, tooltip, icon and custom widget, so the getters
 * and setters here forward to it. Its triggered signal and direct calls to trigger() end in the
 * same callback, which receives the item itself.
 */
#include "platform/ToolbarItem.h"

#include <QImageReader>
#include <QToolBar>
#include <utility>
#include <vector>
#include <QWidget>
#include <QWidgetAction>

ToolbarItem::ToolbarItem(QString identifier, QObject* parent)
    : QObject(parent), m_identifier(std::move(identifier)), m_qaction(new QWidgetAction(this))
{
    m_qaction->setObjectName(m_identifier);
    connect(m_qaction, &QAction::triggered, this, [this] { trigger(); });
}

ToolbarItem::~ToolbarItem() = default;

QString ToolbarItem::label() const
{
    return m_qaction->text();
}

void ToolbarItem::setLabel(const QString& label)
{
    m_qaction->setText(label);
}

QString ToolbarItem::toolTip() const
{
    return m_qaction->toolTip();
}

void ToolbarItem::setToolTip(const QString& toolTip)
{
    m_qaction->setToolTip(toolTip);
}

QIcon ToolbarItem::image() const
{
    return m_qaction->icon();
}

void ToolbarItem::setImage(const QIcon& image)
{
    m_qaction->setIcon(image);
}

bool ToolbarItem::setImageFromFile(const QString& path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    // Decoding comes before any assignment, so a failed read leaves both the icon and the stored
    // path as they were.
    if (image.isNull())
        return false;
    m_imagePath = path;
    setImage(QIcon(QPixmap::fromImage(image)));
    return true;
}

QWidget* ToolbarItem::view() const
{
    return m_qaction->defaultWidget();
}

void ToolbarItem::setView(QWidget* view)
{
    // A toolbar makes its widget for an action when the action is added: an item that is
    // already shown is put back in its place so that the toolbar takes the new view.
    std::vector<std::pair<QToolBar*, QAction*>> places;
    for (QObject* container : m_qaction->associatedObjects()) {
        auto* bar = qobject_cast<QToolBar*>(container);
        if (!bar)
            continue;
        const QList<QAction*> actions = bar->actions();
        const qsizetype at = actions.indexOf(m_qaction);
        // The following action is noted before the removal, because afterwards the position is
        // lost. With actions A, this, B the item returns before B; when it was last, nullptr makes
        // insertAction append it.
        places.emplace_back(bar, at + 1 < actions.size() ? actions[at + 1] : nullptr);
        bar->removeAction(m_qaction);
    }
    m_qaction->setDefaultWidget(view);
    for (const auto& [bar, before] : places)
        bar->insertAction(before, m_qaction);
}

void ToolbarItem::trigger()
{
    // An item with no callback set ignores the press; calling an empty std::function would throw.
    if (m_action)
        m_action(this);
}
