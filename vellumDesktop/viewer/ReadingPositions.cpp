/*
 * Translates between the display's page, zoom and spread and the entries of the library's reading
 * state. Each getter loads the state through entryOf() and converts one part of the entry, while
 * remember() converts the other way and writes all the given parts in one update. No entry is held
 * here between calls.
 */
#include "viewer/ReadingPositions.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <utility>

namespace {

bool usableId(const QString& downloadId)
{
    // The limit counts UTF-8 bytes, not characters: 10 characters of 3 bytes each count as 30.
    return !downloadId.isEmpty() && downloadId.toStdString().size() <= ReadingState::kMaxIdBytes;
}

} // namespace

ReadingPositions::ReadingPositions(ReadingStateFile file) : m_file(std::move(file))
{ }

ReadingPositions ReadingPositions::forLibrary()
{
    return ReadingPositions(ReadingStateFile::forLibrary());
}

QString ReadingPositions::filePath() const
{
    return QString::fromStdString(m_file.path());
}

QString ReadingPositions::legacyFilePath() const
{
    // An empty path has no folder, and going on would name a file in the working directory.
    if (m_file.path().empty())
        return {};
    return QFileInfo(filePath()).dir().filePath(QString::fromLatin1(ReadingStateFile::kLegacyFileName));
}

std::optional<ReadingEntry> ReadingPositions::entryOf(const QString& downloadId) const
{
    if (!usableId(downloadId))
        return std::nullopt;
    const ReadingState state = m_file.load();
    const ReadingEntry* entry = state.find(downloadId.toStdString());
    // The entry is copied out because the state it was found in ends with this call.
    return entry ? std::optional(*entry) : std::nullopt;
}

std::optional<int> ReadingPositions::pageOf(const QString& downloadId) const
{
    const auto entry = entryOf(downloadId);
    // An entry alone does not prove a page: its place must be known too.
    return entry && entry->place.known() ? std::optional<int>(entry->place.page) : std::nullopt;
}

std::optional<PageZoom> ReadingPositions::zoomOf(const QString& downloadId) const
{
    const auto entry = entryOf(downloadId);
    if (!entry)
        return std::nullopt;
    switch (entry->zoom.mode) {
    case ReadingZoom::Mode::FitPage:
        return PageZoom::fitPage();
    case ReadingZoom::Mode::FitWidth:
        return PageZoom::fitWidth();
    case ReadingZoom::Mode::Scale:
        return PageZoom::atScale(entry->zoom.scale);
    // An entry without a zoom gives the same answer as no entry at all.
    case ReadingZoom::Mode::None:
        break;
    }
    return std::nullopt;
}

std::optional<PageSpread> ReadingPositions::spreadOf(const QString& downloadId) const
{
    const auto entry = entryOf(downloadId);
    // None must not fall through to Single below, or a content with no kept spread would look like
    // one whose reader chose single pages.
    if (!entry || entry->spread.mode == ReadingSpread::Mode::None)
        return std::nullopt;
    return PageSpread{entry->spread.mode == ReadingSpread::Mode::TwoPages ? PageSpread::Mode::TwoPages
                                                                          : PageSpread::Mode::Single,
                      entry->spread.rightToLeft};
}

void ReadingPositions::remember(const QString& downloadId, int page, std::optional<PageZoom> zoom,
                                std::optional<PageSpread> spread) const
{
    // A negative page, such as the -1 of no page, leaves the entry as it was, zoom and spread
    // included.
    if (!usableId(downloadId) || page < 0)
        return;
    const std::string id = downloadId.toStdString();
    // Read once, so that place, zoom and spread carry the same time.
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    const std::string& library = m_file.libraryId();
    m_file.update([&](ReadingState& state) {
        state.setPlace(id, page, -1, now, library);
        if (zoom) {
            // The scale is handed over in every mode, but zoomOf() reads it back for Scale only.
            const auto mode = zoom->mode == PageZoom::Mode::FitWidth ? ReadingZoom::Mode::FitWidth
                              : zoom->mode == PageZoom::Mode::Scale  ? ReadingZoom::Mode::Scale
                                                                     : ReadingZoom::Mode::FitPage;
            state.setZoom(id, mode, zoom->scale, now, library);
        }
        if (spread)
            state.setSpread(id,
                            spread->mode == PageSpread::Mode::TwoPages ? ReadingSpread::Mode::TwoPages
                                                                       : ReadingSpread::Mode::Single,
                            spread->rightToLeft, now, library);
    });
}
