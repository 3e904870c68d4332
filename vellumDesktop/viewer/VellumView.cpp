#include "viewer/VellumView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfPageRenderer>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// Each zoom command scales the page by this factor.
const qreal kZoomStep = std::sqrt(qreal(2));
// A wheel's notch turns by this many eighths of a degree; touchpads report fractions of it.
constexpr qreal kWheelNotch = 120;
// A notch of the wheel zooms less than a zoom command: readers turn it several notches at once.
const qreal kWheelStep = std::pow(kZoomStep, qreal(0.5));

} // namespace

VellumView::VellumView(QWidget* parent) : QPdfView(parent)
{
    setPageMode(PageMode::SinglePage);
    setZoomMode(ZoomMode::FitInView);
    // The fitted page fills the view's height exactly: QPdfView fits it without the top and
    // bottom margins, which would push its foot out of sight.
    setDocumentMargins(QMargins());
    setPageSpacing(0);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(false);
    connect(pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, &VellumView::stateChanged);
    connect(this, &QPdfView::zoomFactorChanged, this, &VellumView::stateChanged);
    connect(this, &QPdfView::zoomModeChanged, this, &VellumView::stateChanged);
    connect(this, &QPdfView::documentChanged, this, [this](QPdfDocument* document) {
        if (document) {
            connect(document, &QPdfDocument::statusChanged, this, &VellumView::stateChanged, Qt::UniqueConnection);
            connect(document, &QPdfDocument::pageCountChanged, this, &VellumView::stateChanged, Qt::UniqueConnection);
        }
        emit stateChanged();
    });
}

VellumView::~VellumView()
{
    // QtPdf 6.4 leaves the page renderer's worker thread behind unless it is stopped first.
    if (auto* renderer = findChild<QPdfPageRenderer*>())
        renderer->setRenderMode(QPdfPageRenderer::RenderMode::SingleThreaded);
}

bool VellumView::hasPages() const
{
    return document() && document()->status() == QPdfDocument::Status::Ready && document()->pageCount() > 0;
}

int VellumView::currentPage() const
{
    return pageNavigator()->currentPage();
}

bool VellumView::canGoToNextPage() const
{
    return hasPages() && currentPage() + 1 < document()->pageCount();
}

bool VellumView::canGoToPreviousPage() const
{
    return hasPages() && currentPage() > 0;
}

void VellumView::goToNextPage()
{
    if (canGoToNextPage())
        pageNavigator()->jump(currentPage() + 1, QPointF(), 0);
}

void VellumView::goToPreviousPage()
{
    if (canGoToPreviousPage())
        pageNavigator()->jump(currentPage() - 1, QPointF(), 0);
}

qreal VellumView::scaleFactor() const
{
    if (zoomMode() == ZoomMode::Custom || !hasPages())
        return zoomFactor();
    // Fitted: the scale QPdfView draws the current page at.
    const qreal perPoint = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0;
    const QSizeF page = document()->pagePointSize(currentPage()) * perPoint;
    if (page.isEmpty())
        return zoomFactor();
    const QMargins margins = documentMargins();
    const qreal width = viewport()->width() - margins.left() - margins.right();
    const qreal height = viewport()->height() - pageSpacing();
    const qreal fitWidth = width / page.width();
    return zoomMode() == ZoomMode::FitToWidth ? fitWidth : std::min(fitWidth, height / page.height());
}

bool VellumView::canZoomIn() const
{
    return hasPages() && scaleFactor() < kMaxScale;
}

bool VellumView::canZoomOut() const
{
    return hasPages() && scaleFactor() > kMinScale;
}

void VellumView::zoomIn()
{
    if (canZoomIn())
        setScale(scaleFactor() * kZoomStep);
}

void VellumView::zoomOut()
{
    if (canZoomOut())
        setScale(scaleFactor() / kZoomStep);
}

void VellumView::setScale(qreal scale)
{
    // Zooming ends the fitting: the page keeps the scale the user chose.
    setZoomFactor(std::clamp(scale, kMinScale, kMaxScale));
    setZoomMode(ZoomMode::Custom);
}

void VellumView::zoomToActualSize()
{
    if (hasPages())
        setScale(1);
}

void VellumView::zoomAround(qreal factor, QPointF anchor)
{
    const qreal before = scaleFactor();
    if (!hasPages() || before <= 0 || !std::isfinite(factor) || factor <= 0)
        return;
    // The point of the document under the anchor, in pixels of the page as drawn before.
    QScrollBar* horizontal = horizontalScrollBar();
    QScrollBar* vertical = verticalScrollBar();
    const QPointF onPage(horizontal->value() + anchor.x(), vertical->value() + anchor.y());
    setScale(before * factor); // lays the page out again at once: the bars have their new ranges
    const qreal ratio = scaleFactor() / before;
    horizontal->setValue(qRound(onPage.x() * ratio - anchor.x()));
    vertical->setValue(qRound(onPage.y() * ratio - anchor.y()));
}

PageZoom VellumView::pageZoom() const
{
    switch (zoomMode()) {
    case ZoomMode::FitToWidth:
        return PageZoom::fitWidth();
    case ZoomMode::FitInView:
        return PageZoom::fitPage();
    case ZoomMode::Custom:
        break;
    }
    return PageZoom::atScale(zoomFactor());
}

void VellumView::setPageZoom(const PageZoom& zoom)
{
    switch (zoom.mode) {
    case PageZoom::Mode::FitPage:
        setZoomMode(ZoomMode::FitInView);
        break;
    case PageZoom::Mode::FitWidth:
        setZoomMode(ZoomMode::FitToWidth);
        break;
    case PageZoom::Mode::Scale:
        if (std::isfinite(zoom.scale) && zoom.scale > 0)
            setScale(zoom.scale);
        break;
    }
}

void VellumView::goToPage(int page)
{
    if (hasPages())
        pageNavigator()->jump(std::clamp(page, 0, document()->pageCount() - 1), QPointF(), 0);
}

void VellumView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* vertical = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_F11:
        if (isInFullScreenMode())
            fullScreenDisable();
        else
            fullScreenEnable();
        break;
    case Qt::Key_PageDown:
    case Qt::Key_Right:
        goToNextPage();
        break;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
        goToPreviousPage();
        break;
    // Up and Down move within a page taller than the view first, and page at its ends.
    case Qt::Key_Down:
        if (vertical->value() < vertical->maximum())
            vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        else
            goToNextPage();
        break;
    case Qt::Key_Up:
        if (vertical->value() > vertical->minimum())
            vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else
            goToPreviousPage();
        break;
    case Qt::Key_Home:
        goToPage(0);
        break;
    case Qt::Key_End:
        goToPage(hasPages() ? document()->pageCount() - 1 : 0);
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

// A click neither follows a link nor does anything else: QPdfView of this Qt release has no
// mouse handling of its own, and later releases, which follow links on click, must not either.
void VellumView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void VellumView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void VellumView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void VellumView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QPdfView::wheelEvent(event);
        return;
    }
    const int delta = event->angleDelta().y();
    if (delta != 0)
        zoomAround(std::pow(kWheelStep, delta / kWheelNotch), event->position());
    event->accept();
}

void VellumView::setNightMode(bool on)
{
    m_nightMode = on;
    viewport()->update();
}

void VellumView::setHighlights(const QHash<int, QList<QRectF>>& hits, int currentPage, int currentIndex)
{
    m_highlights = hits;
    m_currentHighlightPage = currentPage;
    m_currentHighlightIndex = currentIndex;
    viewport()->update();
}

QRectF VellumView::viewportRect(const QRectF& onPage) const
{
    if (!hasPages())
        return {};
    // As QPdfView lays out the one page it shows: its size at the scale, centred across the
    // width when narrower than the view, at the top; then scrolled.
    const qreal perPoint = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0 * scaleFactor();
    const QSizeF page = document()->pagePointSize(currentPage()) * perPoint;
    const QMargins margins = documentMargins();
    const qreal documentWidth = page.width() + margins.left() + margins.right();
    const qreal left = (std::max<qreal>(documentWidth, viewport()->width()) - page.width()) / 2;
    const QPointF origin(left - horizontalScrollBar()->value(), margins.top() - verticalScrollBar()->value());
    return QRectF(origin + onPage.topLeft() * perPoint, onPage.size() * perPoint);
}

void VellumView::paintEvent(QPaintEvent* event)
{
    QPdfView::paintEvent(event);
    QPainter painter(viewport());
    if (m_nightMode && hasPages()) {
        // White minus each colour: the page turns dark, its text light.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillRect(viewportRect(QRectF(QPointF(), document()->pagePointSize(currentPage()))), Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    const QList<QRectF> hits = m_highlights.value(currentPage());
    painter.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < hits.size(); ++i) {
        const bool current = currentPage() == m_currentHighlightPage && i == m_currentHighlightIndex;
        painter.setBrush(current ? QColor(255, 140, 0, 130) : QColor(255, 230, 0, 110));
        painter.drawRect(viewportRect(hits[i]).adjusted(-1, -1, 1, 1));
    }
}
