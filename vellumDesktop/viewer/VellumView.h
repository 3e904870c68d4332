#pragma once
#include <QHash>
#include <QList>
#include <QPdfView>
#include <QRectF>
#include <optional>

#include "viewer/FullScreenMode.h"
#include "viewer/PageImages.h"
#include "viewer/PageSpread.h"
#include "viewer/PageTextSelection.h"
#include "viewer/PageZoom.h"

class QAction;

// The built-in display: one page of the document at a time, or a spread of two, scaled to fit
// the view until the user zooms, drawn sharp at the screen's device pixel ratio. It pages (by a
// spread) and zooms on command, and tells whether it can page or zoom further. Escape and F11
// toggle its own full-screen mode; Page Up/Down, the arrows (reversed for right-to-left
// spreads), Home and End page; Ctrl with the wheel zooms around the pointer; a drag selects text
// on a page, Ctrl+A selects the page's text and Ctrl+C copies the selection; other keys and
// clicks (links too) do nothing. Main thread only.
class VellumView final : public QPdfView {
    Q_OBJECT
public:
    explicit VellumView(QWidget* parent = nullptr);
    ~VellumView() override;

    // Whether a document with pages is shown.
    bool hasPages() const;
    bool canGoToNextPage() const;
    bool canGoToPreviousPage() const;
    bool canZoomIn() const;
    bool canZoomOut() const;
    // Each does nothing when the view cannot do it.
    void goToNextPage();
    void goToPreviousPage();
    void zoomIn();
    void zoomOut();
    // The page shown, or the first page of the spread shown.
    int currentPage() const;
    // Shows the page (counted from 0), or the spread that holds it, clamped to the document;
    // nothing without pages.
    void goToPage(int page);
    // One page at a time or spreads of two; the page shown stays in sight.
    PageSpread spread() const { return m_spread; }
    void setSpread(const PageSpread& spread);
    // The pages shown, from left to right.
    QList<int> shownPages() const;
    // The scale the page is drawn at (1 = its size at 72 points per logical inch).
    qreal scaleFactor() const;
    // Draws the page at its actual size (scale 1).
    void zoomToActualSize();
    // Zooms by the factor keeping the point of the viewport at `anchor` under it, within the limits.
    void zoomAround(qreal factor, QPointF anchor);
    // The zoom as kept with the reading position, and setting it (a scale is clamped to the limits).
    PageZoom pageZoom() const;
    void setPageZoom(const PageZoom& zoom);

    // Found text to mark: rectangles in points of each page (counted from 0); the hit at
    // `currentIndex` of `currentPage` is the one the reader is at and stands out.
    void setHighlights(const QHash<int, QList<QRectF>>& hits, int currentPage = -1, int currentIndex = -1);
    const QHash<int, QList<QRectF>>& highlights() const { return m_highlights; }
    // Night mode: the page is drawn with its colours inverted (on screen only).
    void setNightMode(bool on);
    bool isNightMode() const { return m_nightMode; }
    // Where a rectangle in points of a page shown (the current page when -1) lies in the
    // viewport; empty for a page not shown.
    QRectF viewportRect(const QRectF& onPage, int page = -1) const;
    // The page shown under a point of the viewport (the nearest when between pages; -1 without
    // pages) and the point of it there, in points.
    int pageAt(QPointF inViewport) const;
    QPointF pagePoint(QPointF inViewport, int page = -1) const;
    // The image the page shown was last drawn from (null when not drawn yet).
    QImage shownImage(int page) const;

    // The text selected on the page shown; a new page or document ends the selection.
    const PageTextSelection& selection() const { return m_selection; }
    void selectAllText();
    void clearSelection();
    // Puts the selected text on the clipboard; nothing without a selection.
    void copySelection() const;
    // Ctrl+C and Ctrl+A, acting while the view (or its full-screen window) has the focus.
    QAction* copyItem() const { return m_copyItem; }
    QAction* selectAllItem() const { return m_selectAllItem; }

    // Full-screen mode on the screen of the view's window.
    void fullScreenEnable() { m_fullScreen.enter(); }
    void fullScreenDisable() { m_fullScreen.leave(); }
    bool isInFullScreenMode() const { return m_fullScreen.isActive(); }

    static constexpr qreal kMinScale = 0.1;
    static constexpr qreal kMaxScale = 8.0;

signals:
    // The page, the scale or the document changed: what the view can do may have changed.
    void stateChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setScale(qreal scale);
    // The spread shown in points, its pages side by side.
    QSizeF spreadPointSize() const;
    // Logical pixels per point at the scale shown.
    qreal pixelsPerPoint() const;
    // The page's place in the viewport (empty when not shown).
    QRectF pageRect(int page) const;
    // The scroll bars cover the spread shown (QPdfView itself lays out one page).
    void updateScrollRanges();
    QAction* addItem(const char* titleKey, const char* name, const QKeySequence& key);

    FullScreenMode m_fullScreen{this};
    QHash<int, QList<QRectF>> m_highlights;
    int m_currentHighlightPage = -1;
    int m_currentHighlightIndex = -1;
    bool m_nightMode = false;
    PageSpread m_spread;
    PageImages m_images;
    PageTextSelection m_selection;
    int m_dragPage = -1;
    std::optional<QPointF> m_dragStart; // in points of m_dragPage, while the left button is down
    QAction* m_copyItem = nullptr;
    QAction* m_selectAllItem = nullptr;
};
