/*
 * Maps a content type code to an icon file name; the text overload parses its number and asks the
 * integer overload, so both share one table.
 */
#include "platform/ContentsTypeIcon.h"

QString ContentsTypeIcon::name(int typeCode)
{
    switch (typeCode) {
    case 1:
        return QStringLiteral("ic_pdf.ico");
    case 2:
    case 10:
        return QStringLiteral("ic_pdf_lock.ico");
    case 3:
        return QStringLiteral("ic_xmdf_s.tiff");
    default:
        return {};
    }
}

QString ContentsTypeIcon::name(const QString& typeCode)
{
    bool ok = false;
    const int code = typeCode.trimmed().toInt(&ok);
    return ok ? name(code) : QString();
}
