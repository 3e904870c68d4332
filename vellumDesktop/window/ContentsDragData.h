#pragma once
#include <QByteArray>
#include <QList>
#include <QModelIndexList>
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
    // The rows of the dragged indexes, each once, in ascending order.
    static QList<int> distinctRows(const QModelIndexList& indexes);
};
