#pragma once
#include <QIcon>
#include <QImage>
#include <QString>

// Images of the application folder's Resources, and the system icons the window uses.
class ResourceImage final {
public:
    // Full path of a file in Resources.
    static QString path(const QString& name);
    // The image file in Resources; a null image when it is missing or no image.
    static QImage image(const QString& name);
    static QIcon icon(const QString& name);
    // The system's generic folder and full-trash icons at 16 x 16.
    static QIcon folderIcon();
    static QIcon fullTrashIcon();
};
