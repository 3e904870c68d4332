#pragma once
#include <QImage>
#include <QString>
#include <optional>

// Thumbnail composition for the grid and the download dialog.
class ImageUtil final {
public:
    // The file's image scaled to exactly width x height pixels; null when it is no image.
    static QImage ScaleImage(const QString& path, int width, int height);
    // The thumbnail scaled so that its longer side is 192 pixels, with the sales icon at twice
    // its size over the lower left corner and the type icon at twice its size over the lower
    // right. A missing icon is left out; a thumbnail that is no image gives a null image.
    static QImage PlaceIconOverThumb(const QString& thumbPath, const std::optional<QString>& salesIconPath,
                                     const std::optional<QString>& typeIconPath);
    // A content's thumbnail: the thumbnail file with the sales icon (when it has sales
    // information) and the icon of its type code over it; null when the file is missing or a folder.
    static QImage ContentThumbnail(const QString& thumbPath, const QString& contentsType, bool haveSalesInfo);
    // The size whose longer side is `longer` (sizes truncated to whole pixels).
    static QSize fitLongerSide(QSize size, int longer);

    static constexpr int kThumbnailSide = 192;
};
