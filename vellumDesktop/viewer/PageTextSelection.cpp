/*
 * Holds one page's selected text with the areas to draw. Both ways to select clear first and fill
 * the fields only from a valid result with text, so page, text and areas are set together or not
 * at all.
 */
#include "viewer/PageTextSelection.h"

#include <QPdfDocument>
#include <QPdfSelection>

namespace {

// PDFium ends lines with CR LF; the clipboard of a Linux desktop holds LF alone.
QString plainLines(QString text)
{
    // The pairs go first: replacing single CRs before them would turn each CR LF into two line
    // ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

void PageTextSelection::select(QPdfDocument& document, int page, QPointF start, QPointF end)
{
    clear();
    if (page < 0 || page >= document.pageCount())
        return;
    const QPdfSelection found = document.getSelection(page, start, end);
    if (!found.isValid() || found.text().isEmpty())
        return;
    m_page = page;
    m_text = plainLines(found.text());
    m_bounds = found.bounds();
}

void PageTextSelection::selectAll(QPdfDocument& document, int page)
{
    clear();
    if (page < 0 || page >= document.pageCount())
        return;
    const QPdfSelection found = document.getAllText(page);
    if (!found.isValid() || found.text().isEmpty())
        return;
    m_page = page;
    m_text = plainLines(found.text());
    m_bounds = found.bounds();
}

void PageTextSelection::clear()
{
    m_page = -1;
    m_text.clear();
    m_bounds.clear();
}
