#pragma once
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QString>

class QPdfDocument;

// The text selected on one page of the built-in display: what lies between two points of the
// page in reading order, or the whole page's text, with the areas it covers (to draw). Main
// thread only.
class PageTextSelection final {
public:
    // Selects the text between two points (in points of the page); an empty result clears.
    void select(QPdfDocument& document, int page, QPointF start, QPointF end);
    // Selects all the text of the page.
    void selectAll(QPdfDocument& document, int page);
    void clear();

    bool isEmpty() const { return m_text.isEmpty(); }
    // -1 while nothing is selected.
    int page() const { return m_page; }
    // Lines end in "\n", whatever the document's text uses.
    const QString& text() const { return m_text; }
    // The areas of the selected text, in points of the page.
    const QList<QPolygonF>& bounds() const { return m_bounds; }

private:
    int m_page = -1;
    QString m_text;
    QList<QPolygonF> m_bounds;
};
