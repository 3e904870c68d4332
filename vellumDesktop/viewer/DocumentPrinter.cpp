/*
 * Prints pages of a loaded PDF as images, each scaled to fit the printable area and centred in it.
 * The result is the number of pages drawn: 0 when the document is not ready or the range is empty.
 * A printer that cannot be started raises an exception.
 */
#include "viewer/DocumentPrinter.h"

#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <algorithm>

#include "common/QNBundle.h"
#include "common/QNException.h"

namespace {

// The pages to print, from 0, in order.
std::pair<int, int> pageRange(const QPrinter& printer, int pageCount, int currentPage)
{
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        // The printer counts pages from 1: pages 2 to 9 of a document of 5 give {1, 4}.
        return {std::max(printer.fromPage(), 1) - 1, std::min(printer.toPage(), pageCount) - 1};
    case QPrinter::CurrentPage:
        return {currentPage, currentPage};
    default:
        return {0, pageCount - 1};
    }
}

} // namespace

int DocumentPrinter::print(QPdfDocument& document, QPrinter& printer, int currentPage)
{
    const int pageCount = document.status() == QPdfDocument::Status::Ready ? document.pageCount() : 0;
    // The inner max keeps the upper bound at 0 for an empty document, as clamp needs bounds in
    // order.
    const auto [first, last] = pageRange(printer, pageCount, std::clamp(currentPage, 0, std::max(pageCount - 1, 0)));
    if (pageCount == 0 || first > last)
        return 0;

    QPainter painter;
    if (!painter.begin(&printer))
        throw QNException(QNExceptionName::kDesktop, 0,
                          QNBundle::mainBundle()->localizedString("VLErrPrintFailed", std::nullopt));
    const QRectF area(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    const int dpi = std::min(printer.resolution(), kMaxRenderDpi);
    int printed = 0;
    for (int page = first; page <= last; ++page) {
        // Counting drawn pages, not indexes, means a skipped page adds no blank sheet.
        if (printed > 0 && !printer.newPage())
            break;
        const QSizeF points = document.pagePointSize(page);
        if (points.isEmpty())
            continue;
        const qreal scale = std::min(area.width() / points.width(), area.height() / points.height());
        QRectF target(QPointF(0, 0), points * scale);
        target.moveCenter(area.center());
        // A point is 1/72 inch, so 72 points at 300 dpi give 300 pixels, limited to the target's
        // own size.
        const QSize pixels = (points * dpi / 72.0).toSize().boundedTo(target.size().toSize().expandedTo({1, 1}));
        painter.drawImage(target, document.render(page, pixels));
        ++printed;
    }
    painter.end();
    return printed;
}
