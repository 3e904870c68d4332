/*
 * Renders PDF pages to images and keeps the latest one for each page, so that repainting and small
 * scrolls need no new rendering. image() works out the pixel size, looks for a kept image that
 * covers the visible part, and otherwise calls render() and replaces what it held for that page.
 * Sizes and parts come in as logical pixels, while clips and comparisons use device pixels.
 */
#include "viewer/PageImages.h"

#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <cmath>

namespace {

QSize pixelsOf(QSizeF logicalSize, qreal devicePixelRatio)
{
    // At least one pixel each way, so a tiny page does not round to an empty size.
    return QSize(qMax(1, qRound(logicalSize.width() * devicePixelRatio)),
                 qMax(1, qRound(logicalSize.height() * devicePixelRatio)));
}

} // namespace

QImage PageImages::render(QPdfDocument& document, int page, QSizeF logicalSize, qreal devicePixelRatio,
                          const QRectF& part)
{
    // Written as a negation so that a NaN ratio is refused too.
    if (logicalSize.isEmpty() || !(devicePixelRatio > 0))
        return {};
    const QSize pixels = pixelsOf(logicalSize, devicePixelRatio);
    QImage image;
    if (part.isNull()) {
        image = document.render(page, pixels);
    } else {
        // Aligned outward to whole pixels, then cut to the page, so partly covered edge pixels are
        // included.
        const QRect clip = QRectF(part.topLeft() * devicePixelRatio, part.size() * devicePixelRatio)
                               .toAlignedRect()
                               .intersected(QRect(QPoint(), pixels));
        if (clip.isEmpty())
            return {};
        QPdfDocumentRenderOptions options;
        options.setScaledSize(pixels);
        options.setScaledClipRect(clip);
        image = document.render(page, clip.size(), options);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

PageImages::Drawn PageImages::image(QPdfDocument& document, int page, QSizeF logicalSize, qreal devicePixelRatio,
                                    const QRectF& visible)
{
    const QSize pixels = pixelsOf(logicalSize, devicePixelRatio);
    QRect clip;
    // The product is taken in 64 bits because it can overflow an int. The limit is 25,165,824
    // pixels: 5000 x 5000 is rendered whole, 6000 x 5000 only in part. A visible width of 800
    // grows by 200 on each side to 1200.
    if (qint64(pixels.width()) * pixels.height() > kMaxPixels) {
        // A page this large is rendered where it is seen, a little beyond so that small
        // scrolls reuse it.
        const QRectF around =
            visible.adjusted(-visible.width() / 4, -visible.height() / 4, visible.width() / 4, visible.height() / 4);
        clip = QRectF(around.topLeft() * devicePixelRatio, around.size() * devicePixelRatio)
                   .toAlignedRect()
                   .intersected(QRect(QPoint(), pixels));
    }
    for (const Kept& kept : std::as_const(m_kept)) {
        if (kept.page != page || kept.pixels != pixels || kept.drawn.image.devicePixelRatio() != devicePixelRatio)
            continue;
        const QRect needed = QRectF(visible.topLeft() * devicePixelRatio, visible.size() * devicePixelRatio)
                                 .toAlignedRect()
                                 .intersected(QRect(QPoint(), pixels));
        // Tested against the visible part without its margin; asking for the margin too would
        // force a new rendering at every scroll.
        if (kept.clip.isNull() || kept.clip.contains(needed))
            return kept.drawn;
    }
    const QRectF part =
        clip.isNull() ? QRectF()
                      : QRectF(QPointF(clip.topLeft()) / devicePixelRatio, QSizeF(clip.size()) / devicePixelRatio);
    Drawn drawn{render(document, page, logicalSize, devicePixelRatio, part),
                part.isNull() ? QRectF(QPointF(), logicalSize) : part};
    // Goes backwards so that a removal does not shift the indexes still to be visited.
    for (qsizetype i = m_kept.size() - 1; i >= 0; --i) {
        if (m_kept[i].page == page)
            m_kept.removeAt(i);
    }
    m_kept.append({page, pixels, clip, drawn});
    return drawn;
}

QImage PageImages::kept(int page) const
{
    for (const Kept& kept : m_kept) {
        if (kept.page == page)
            return kept.drawn.image;
    }
    return {};
}

void PageImages::keepOnly(const QList<int>& pages)
{
    for (qsizetype i = m_kept.size() - 1; i >= 0; --i) {
        if (!pages.contains(m_kept[i].page))
            m_kept.removeAt(i);
    }
}
