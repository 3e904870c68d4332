/*
 * Turns a list of content IDs into drag data and back. Writing streams the IDs as string elements
 * of a property list and stores the bytes as plain text. Reading runs a stream parser over the
 * same format and gives an empty list for null data or broken XML. A helper reduces cell indexes
 * to distinct rows.
 */
#include "window/ContentsDragData.h"

#include <algorithm>

#include <QMimeData>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

QByteArray ContentsDragData::propertyList(const QStringList& ids)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("array"));
    for (const QString& id : ids)
        xml.writeTextElement(QStringLiteral("string"), id);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QMimeData* ContentsDragData::make(const QStringList& ids)
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), propertyList(ids));
    return data;
}

QStringList ContentsDragData::ids(const QMimeData* data)
{
    QStringList result;
    if (!data || !data->hasFormat(QStringLiteral("text/plain")))
        return result;
    // A document that declares entities is refused: nothing in it may expand into our data.
    QXmlStreamReader xml(data->data(QStringLiteral("text/plain")));
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            if (!xml.entityDeclarations().isEmpty())
                return {};
            break;
        case QXmlStreamReader::StartElement:
            // The name is matched at any depth; readElementText leaves the reader on the end tag,
            // so the loop goes on behind the element.
            if (xml.name() == QLatin1String("string"))
                result << xml.readElementText();
            break;
        default:
            break;
        }
    }
    // Ordinary text is usually no XML and ends here; IDs read before the error are dropped too.
    return xml.hasError() ? QStringList() : result;
}

QList<int> ContentsDragData::distinctRows(const QModelIndexList& indexes)
{
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        rows << index.row();
    // std::unique only removes neighbouring duplicates, hence the sort: rows 4, 2, 4 become 2, 4,
    // 4 and then 2, 4.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}
