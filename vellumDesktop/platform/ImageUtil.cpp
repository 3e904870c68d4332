/*
 * Loads images from disk and composes thumbnails. ContentThumbnail picks the icon paths and hands
 * over to PlaceIconOverThumb, which scales the picture and paints the icons onto its lower
 * corners. Failures travel as null images: a bad thumbnail ends the work, while a bad icon is
 * skipped.
 */
#include "platform/ImageUtil.h"

#include <QImageReader>
#include <QPainter>

#include "platform/ContentsTypeIcon.h"
#include "common/QNUtilFile.h"
#include "platform/ResourceImage.h"

namespace {
QImage loadImage(const QString& path)
{
    QImageReader reader(path);
    // Whatever the file's name says, the data decides (a thumbnail may be a JPEG named .png).
    reader.setDecideFormatFromContent(true);
    // A bound on what one thumbnail may take: a corrupt or hostile file must not allocate
    // without limit.
    reader.setAllocationLimit(256);
    return reader.read();
}

// A null image is returned as it is, so callers can test the result with isNull before drawing.
QImage doubled(const QString& path)
{
    const QImage icon = loadImage(path);
    if (icon.isNull())
        return icon;
    return icon.scaled(icon.width() * 2, icon.height() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
} // namespace

QSize ImageUtil::fitLongerSide(QSize size, int longer)
{
    // The default QSize returned here is invalid, which callers see through isEmpty. It also keeps
    // the division below from meeting a zero side.
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    // Exact integer arithmetic: 600 x 800 gives 144 x 192, not 143 x 192.
    const qint64 side = size.width() > size.height() ? size.width() : size.height();
    return QSize(static_cast<int>(qint64(size.width()) * longer / side),
                 static_cast<int>(qint64(size.height()) * longer / side));
}

QImage ImageUtil::ScaleImage(const QString& path, int width, int height)
{
    const QImage image = loadImage(path);
    if (image.isNull() || width <= 0 || height <= 0)
        return {};
    // The aspect ratio is not kept: a caller that wants it must pass a width and height already in
    // proportion, for instance from fitLongerSide.
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage ImageUtil::PlaceIconOverThumb(const QString& thumbPath, const std::optional<QString>& salesIconPath,
                                     const std::optional<QString>& typeIconPath)
{
    const QImage original = loadImage(thumbPath);
    // A very narrow picture can end here too: 1000 x 1 gives 192 x 0 after truncation, which is
    // empty, so the result is null.
    const QSize size = fitLongerSide(original.size(), kThumbnailSide);
    if (original.isNull() || size.isEmpty())
        return {};
    // The conversion also gives QPainter a format it can paint on with alpha; it cannot paint on
    // an indexed image, for example.
    QImage thumb = original.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&thumb);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (salesIconPath) {
        const QImage cart = doubled(*salesIconPath);
        if (!cart.isNull())
            painter.drawImage(0, thumb.height() - cart.height(), cart);
    }
    // On a 144 x 192 thumbnail a 32 x 32 icon is drawn as 64 x 64 at (80, 128). It is painted
    // after the sales icon and so covers it where the two overlap.
    if (typeIconPath) {
        const QImage type = doubled(*typeIconPath);
        if (!type.isNull())
            painter.drawImage(thumb.width() - type.width(), thumb.height() - type.height(), type);
    }
    // The painter must let go of the image before it is returned.
    painter.end();
    return thumb;
}

QImage ImageUtil::ContentThumbnail(const QString& thumbPath, const QString& contentsType, bool haveSalesInfo)
{
    const std::string path = thumbPath.toStdString();
    if (!QNUtil::fileExists(path) || QNUtil::isDirectory(path))
        return {};
    // An unknown or non-numeric type gives an empty name, which becomes nullopt below, so no type
    // icon is drawn.
    const QString typeIcon = ContentsTypeIcon::name(contentsType);
    return PlaceIconOverThumb(
        thumbPath, haveSalesInfo ? std::optional(ResourceImage::path(ContentsTypeIcon::kSalesIcon)) : std::nullopt,
        typeIcon.isEmpty() ? std::nullopt : std::optional(ResourceImage::path(typeIcon)));
}
