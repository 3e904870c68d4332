#pragma once
#include <QImage>
#include <QString>
#include <cstdint>

// One item of the thumbnail grid: a content's file, title, composed thumbnail (may be null) and
// its library row ID.
struct FileItem {
    QString pdfPath;
    QString titleName;
    QImage thumbnailImage;
    std::int32_t primarykey_id = 0;

    // The ID as decimal text, the grid's unique identifier of the item.
    QString imageUID() const { return QString::number(primarykey_id); }
};
