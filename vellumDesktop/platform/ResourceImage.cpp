/*
 * Loads images by name from the resources folder and fetches two system icons, cut down to one
 * small size. A name passes from path() through image() to icon(), so a missing file ends as an
 * empty icon.
 */
#include "platform/ResourceImage.h"

#include <QApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QStyle>

#include "common/VellumUtilLayout.h"

QString ResourceImage::path(const QString& name)
{
    return QDir(QString::fromStdString(VellumUtil::GetResourcesPath())).filePath(name);
}

QImage ResourceImage::image(const QString& name)
{
    return QImage(path(name));
}

QIcon ResourceImage::icon(const QString& name)
{
    const QImage loaded = image(name);
    return loaded.isNull() ? QIcon() : QIcon(QPixmap::fromImage(loaded));
}

namespace {
QIcon at16(const QIcon& icon)
{
    // Keeps a single 16 x 16 rendering, so the icon has no larger size to offer.
    return icon.isNull() ? icon : QIcon(icon.pixmap(16, 16));
}
} // namespace

QIcon ResourceImage::folderIcon()
{
    return at16(QFileIconProvider().icon(QFileIconProvider::Folder));
}

QIcon ResourceImage::fullTrashIcon()
{
    // The style's trash icon stands in when the icon theme has no full one.
    return at16(
        QIcon::fromTheme(QStringLiteral("user-trash-full"), QApplication::style()->standardIcon(QStyle::SP_TrashIcon)));
}
