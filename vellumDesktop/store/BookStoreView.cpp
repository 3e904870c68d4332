/*
 * A fixed 98 by 28 label serves as a clickable link: it shows the title, or the image scaled to
 * fit when there is one, and emits clicked() when the left button is released inside it.
 */
#include "store/BookStoreView.h"

#include <QMouseEvent>

BookStoreView::BookStoreView(const QImage& image, const QString& title, const QString& toolTip, QWidget* parent)
    : QLabel(title, parent)
{
    setObjectName(QStringLiteral("BookStoreView"));
    setFixedSize(98, 28);
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
    setAccessibleName(title);
    setToolTip(toolTip);
    if (!image.isNull())
        setPixmap(QPixmap::fromImage(image.scaled(98, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void BookStoreView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}
