#pragma once
#include <QByteArray>
#include <QStringList>

class QMimeData;

// Drag data between the content views and the label outline: the contents' IDs as decimal
// texts, an XML property list (array of strings) carried as plain text.
class ContentsDragData final {
public:
    static QMimeData* make(const QStringList& ids);
    static QByteArray propertyList(const QStringList& ids);
    // The IDs of such drag data; empty when it is none.
    static QStringList ids(const QMimeData* data);
};
