#include "viewer/ReadingPositions.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <utility>
#include <vector>

#include "common/QNUtilFile.h"
#include "common/VellumUtilPath.h"

namespace {

const QString kPage = QStringLiteral("page");
const QString kReadAt = QStringLiteral("readAt");
// A scale as a number, or one of the two fitted zooms by name.
const QString kZoom = QStringLiteral("zoom");
const QString kFitPage = QStringLiteral("fitPage");
const QString kFitWidth = QStringLiteral("fitWidth");
// "single" or "two" pages side by side, and whether they are read right to left.
const QString kSpread = QStringLiteral("spread");
const QString kSingle = QStringLiteral("single");
const QString kTwoPages = QStringLiteral("two");
const QString kRightToLeft = QStringLiteral("rightToLeft");

bool usableId(const QString& downloadId)
{
    return !downloadId.isEmpty() && downloadId.size() <= ReadingPositions::kMaxIdLength;
}

// The kept positions, or an empty object when the file is missing, too large or not JSON.
QJsonObject readAll(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > ReadingPositions::kMaxFileSize) {
        qWarning().noquote() << "reading positions ignored, file too large:" << path;
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.read(ReadingPositions::kMaxFileSize), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning().noquote() << "reading positions ignored, damaged file:" << path;
        return {};
    }
    return document.object();
}

// Drops the entries read longest ago until at most `keep` remain.
void trim(QJsonObject& entries, int keep)
{
    if (entries.size() <= keep)
        return;
    std::vector<std::pair<qint64, QString>> byAge;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        byAge.emplace_back(it.value().toObject().value(kReadAt).toInteger(), it.key());
    std::sort(byAge.begin(), byAge.end());
    const qsizetype excess = entries.size() - keep;
    for (qsizetype i = 0; i < excess; ++i)
        entries.remove(byAge[size_t(i)].second);
}

QJsonValue zoomValue(const PageZoom& zoom)
{
    switch (zoom.mode) {
    case PageZoom::Mode::FitWidth:
        return kFitWidth;
    case PageZoom::Mode::Scale:
        return zoom.scale;
    case PageZoom::Mode::FitPage:
        break;
    }
    return kFitPage;
}

} // namespace

ReadingPositions::ReadingPositions(QString filePath) : m_filePath(std::move(filePath))
{ }

ReadingPositions ReadingPositions::forLibrary()
{
    const auto folder = VellumUtil::GetDirPath(VellumUtil::ConfigDir);
    if (!folder)
        return ReadingPositions(QString());
    return ReadingPositions(QString::fromStdString(QNUtil::appendPathComponent(*folder, "reading-positions.json")));
}

std::optional<int> ReadingPositions::pageOf(const QString& downloadId) const
{
    if (!usableId(downloadId))
        return std::nullopt;
    const QJsonValue page = readAll(m_filePath).value(downloadId).toObject().value(kPage);
    if (!page.isDouble() || page.toInteger(-1) < 0)
        return std::nullopt;
    return static_cast<int>(std::min<qint64>(page.toInteger(), INT32_MAX));
}

std::optional<PageZoom> ReadingPositions::zoomOf(const QString& downloadId) const
{
    if (!usableId(downloadId))
        return std::nullopt;
    const QJsonValue zoom = readAll(m_filePath).value(downloadId).toObject().value(kZoom);
    if (zoom == kFitPage)
        return PageZoom::fitPage();
    if (zoom == kFitWidth)
        return PageZoom::fitWidth();
    // JSON holds no infinities or NaNs; zero and negative scales are not usable.
    if (zoom.isDouble() && zoom.toDouble() > 0)
        return PageZoom::atScale(zoom.toDouble());
    return std::nullopt;
}

std::optional<PageSpread> ReadingPositions::spreadOf(const QString& downloadId) const
{
    if (!usableId(downloadId))
        return std::nullopt;
    const QJsonObject entry = readAll(m_filePath).value(downloadId).toObject();
    const QJsonValue spread = entry.value(kSpread);
    if (spread != kSingle && spread != kTwoPages)
        return std::nullopt;
    return PageSpread{spread == kTwoPages ? PageSpread::Mode::TwoPages : PageSpread::Mode::Single,
                      entry.value(kRightToLeft).toBool(false)};
}

void ReadingPositions::remember(const QString& downloadId, int page, std::optional<PageZoom> zoom,
                                std::optional<PageSpread> spread) const
{
    if (m_filePath.isEmpty() || !usableId(downloadId) || page < 0)
        return;
    QJsonObject entries = readAll(m_filePath);
    // Later than every kept entry, even within one millisecond: the order decides what goes.
    qint64 readAt = QDateTime::currentMSecsSinceEpoch();
    for (const QJsonValue& entry : std::as_const(entries))
        readAt = std::max(readAt, entry.toObject().value(kReadAt).toInteger() + 1);
    QJsonObject entry{{kPage, page}, {kReadAt, readAt}};
    if (zoom)
        entry.insert(kZoom, zoomValue(*zoom));
    else if (const QJsonValue kept = entries.value(downloadId).toObject().value(kZoom); !kept.isUndefined())
        entry.insert(kZoom, kept);
    const QJsonObject before = entries.value(downloadId).toObject();
    if (spread) {
        entry.insert(kSpread, spread->mode == PageSpread::Mode::TwoPages ? kTwoPages : kSingle);
        entry.insert(kRightToLeft, spread->rightToLeft);
    } else if (before.contains(kSpread)) {
        entry.insert(kSpread, before.value(kSpread));
        entry.insert(kRightToLeft, before.value(kRightToLeft));
    }
    entries.insert(downloadId, entry);
    trim(entries, kMaxEntries);
    // Written beside and renamed over: a crash leaves the old file or the new one, never half.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(entries).toJson(QJsonDocument::Compact)) < 0 ||
        !file.commit())
        qWarning().noquote() << "cannot keep the reading position in" << m_filePath << ":" << file.errorString();
}
