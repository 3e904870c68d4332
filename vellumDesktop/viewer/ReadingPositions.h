#pragma once
#include <QString>
#include <optional>

#include "viewer/PageSpread.h"
#include "viewer/PageZoom.h"

// Where the reader left each content: the page (counted from 0) last shown and the zoom and
// spread of the built-in display, kept per download ID in a small JSON file beside the library's settings. The library database is left alone: its
// tables travel to other clients. The file holds at most kMaxEntries contents (the ones read
// longest ago go first), is replaced whole on every change and is ignored when it is damaged,
// too large or not there. Main thread only.
class ReadingPositions final {
public:
    // The side file at the path; an empty path keeps nothing.
    explicit ReadingPositions(QString filePath);
    // The side file of the current library, in its settings folder.
    static ReadingPositions forLibrary();

    // The page last shown of the content; nullopt when none is kept.
    std::optional<int> pageOf(const QString& downloadId) const;
    // The zoom last used for the content; nullopt when none is kept (files written before zooms
    // were kept have none) or the kept one is not usable.
    std::optional<PageZoom> zoomOf(const QString& downloadId) const;
    // The spread last used for the content; nullopt when none is kept (files written before
    // spreads were kept have none).
    std::optional<PageSpread> spreadOf(const QString& downloadId) const;
    // Keeps the page, and the zoom and spread when given, for the content; without them the
    // ones kept before stay. A failure to write is logged and otherwise ignored: the position is a
    // convenience and never stops the reader.
    void remember(const QString& downloadId, int page, std::optional<PageZoom> zoom = std::nullopt,
                  std::optional<PageSpread> spread = std::nullopt) const;

    const QString& filePath() const { return m_filePath; }

    static constexpr int kMaxEntries = 500;
    static constexpr qint64 kMaxFileSize = 256 * 1024;
    static constexpr int kMaxIdLength = 128;

private:
    QString m_filePath;
};
