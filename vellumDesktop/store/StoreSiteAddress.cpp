#include "store/StoreSiteAddress.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

bool isWebScheme(const QString& scheme)
{
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QString> StoreSiteAddress::browserAddress(const QString& stored)
{
    const QString address = stored.trimmed();
    if (address.isEmpty())
        return std::nullopt;
    // A scheme is a name before ":"; "shop.example.com:8080/..." is a host with a port instead.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?!\\d+(?:[/?#]|$))"));
    const QRegularExpressionMatch match = scheme.match(address);
    QString candidate = address;
    if (!match.hasMatch())
        candidate = QStringLiteral("http://") + address;
    else if (!isWebScheme(match.captured(1)))
        return std::nullopt;
    const QUrl url(candidate, QUrl::StrictMode);
    // Checks the parsed result again: "http:shop" passes the scheme test above but has no host, so
    // it is refused here.
    if (!url.isValid() || !isWebScheme(url.scheme()) || url.host().isEmpty())
        return std::nullopt;
    return candidate;
}
