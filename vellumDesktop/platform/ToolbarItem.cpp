#include "ToolbarItem.h"

#include <QImageReader>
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
    m_qaction->setDefaultWidget(view);
}

void ToolbarItem::trigger()
{
    if (m_action)
        m_action(this);
}
