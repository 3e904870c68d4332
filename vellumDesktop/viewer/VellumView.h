#pragma once
#include <QHash>
#include <QList>
#include <QPdfView>
#include <QRectF>

#include "viewer/FullScreenMode.h"
#include "viewer/PageZoom.h"

// The built-in display: one page of the document at a time, scaled to fit the view until the
// user zooms. It pages and zooms on command, and tells whether it can page or zoom further.
// Escape and F11 toggle its own full-screen mode; Page Up/Down, the arrows, Home and End page;
// Ctrl with the wheel zooms around the pointer; other keys and clicks (links too) do nothing.
// Main thread only.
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
    int currentPage() const;
    // Shows the page (counted from 0), clamped to the document; nothing without pages.
    void goToPage(int page);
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
    // Where a rectangle in points of the page shown lies in the viewport.
    QRectF viewportRect(const QRectF& onPage) const;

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
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setScale(qreal scale);

    FullScreenMode m_fullScreen{this};
    QHash<int, QList<QRectF>> m_highlights;
    int m_currentHighlightPage = -1;
    int m_currentHighlightIndex = -1;
    bool m_nightMode = false;
};
