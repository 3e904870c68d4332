#pragma once
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>

// One item of the thumbnail grid: a content's file, title and library row ID, and what its
// thumbnail is composed from. The thumbnail is composed the first time it is asked for, so that
// filling the grid reads the database only and a thumbnail costs time only when it is shown.
class FileItem final {
public:
    QString pdfPath;
    QString titleName;
    std::int32_t primarykey_id = 0;
    // The thumbnail file, the content type code and whether the content has sales information.
    QString thumbnailPath;
    QString contentsType;
    bool haveSalesInfo = false;

    // The composed thumbnail; null when there is no thumbnail file. Main thread only.
    const QImage& thumbnailImage() const;
    // The ID as decimal text, the grid's unique identifier of the item.
    QString imageUID() const { return QString::number(primarykey_id); }

private:
    mutable std::optional<QImage> m_thumbnail;
};
