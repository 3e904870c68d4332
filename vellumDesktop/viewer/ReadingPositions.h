#pragma once
#include <QString>
#include <optional>

#include "sync/ReadingStateFile.h"
#include "viewer/PageSpread.h"
#include "viewer/PageZoom.h"

// Where the reader left each content, in the display's own terms: the page (counted from 0) last
// shown and the zoom and spread of the built-in display, per download ID. Kept in the library's
// reading state (ReadingStateFile), which the synchronisation carries to the account's other
// computers; positions an earlier version kept are taken over from its file at the first use.
// Every content of the library is kept (no cap beyond the library's size). A failure to write is
// logged and otherwise ignored: the position is a convenience and never stops the reader.
// Main thread only.
class ReadingPositions final {
public:
    explicit ReadingPositions(ReadingStateFile file);
    // The reading state of the current library, in its settings folder.
    static ReadingPositions forLibrary();

    // The page last shown of the content; nullopt when none is kept.
    std::optional<int> pageOf(const QString& downloadId) const;
    // The zoom last used for the content; nullopt when none is kept.
    std::optional<PageZoom> zoomOf(const QString& downloadId) const;
    // The spread last used for the content; nullopt when none is kept.
    std::optional<PageSpread> spreadOf(const QString& downloadId) const;
    // Keeps the page, and the zoom and spread when given, for the content; without them the
    // ones kept before stay.
    void remember(const QString& downloadId, int page, std::optional<PageZoom> zoom = std::nullopt,
                  std::optional<PageSpread> spread = std::nullopt) const;

    // The reading state's file, and the file an earlier version kept positions in.
    QString filePath() const;
    QString legacyFilePath() const;

    static constexpr int kMaxIdLength = static_cast<int>(ReadingState::kMaxIdBytes);

private:
    std::optional<ReadingEntry> entryOf(const QString& downloadId) const;

    ReadingStateFile m_file;
    QString m_legacyPath;
};
