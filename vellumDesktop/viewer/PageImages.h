#pragma once
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

class QPdfDocument;

// The rendered images of the pages the built-in display shows, sharp at the screen's device
// pixel ratio: a page is rendered at its size on screen times that ratio. A page larger than
// kMaxPixels at that size (a high zoom) is rendered only where it is visible. Only the images
// of the pages still shown are kept. Main thread only.
class PageImages final {
public:
    struct Drawn {
        QImage image; // its device pixel ratio set
        QRectF part; // the part of the page it shows, in logical pixels from the page's corner
    };

    // The image of the page drawn at `logicalSize`, covering at least `visible` (logical pixels
    // from the page's corner); rendered again only when the size, ratio or part changed.
    Drawn image(QPdfDocument& document, int page, QSizeF logicalSize, qreal devicePixelRatio, const QRectF& visible);
    // The image last made of the page; null when none is kept.
    QImage kept(int page) const;
    // Forgets the images of every page but these.
    void keepOnly(const QList<int>& pages);
    void clear() { m_kept.clear(); }

    // Renders the page at `logicalSize` times the ratio: the whole page, or the part of it
    // (logical pixels) when given. An image with its device pixel ratio set; null on failure.
    static QImage render(QPdfDocument& document, int page, QSizeF logicalSize, qreal devicePixelRatio,
                         const QRectF& part = QRectF());

    static constexpr qint64 kMaxPixels = qint64(24) * 1024 * 1024;

private:
    struct Kept {
        int page;
        QSize pixels; // of the whole page
        QRect clip; // in pixels; the whole page when null
        Drawn drawn;
    };
    QList<Kept> m_kept;
};
