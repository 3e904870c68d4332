#include "viewer/VellumView.h"

#include <QAction>
#include <QClipboard>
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

#include "common/QNBundle.h"

namespace {

// Each zoom command scales the page by this factor.
const qreal kZoomStep = std::sqrt(qreal(2));
// A wheel's notch turns by this many eighths of a degree; touchpads report fractions of it.
constexpr qreal kWheelNotch = 120;
// A notch of the wheel zooms less than a zoom command: readers turn it several notches at once.
const qreal kWheelStep = std::pow(kZoomStep, qreal(0.5));

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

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
    viewport()->setCursor(Qt::IBeamCursor);
    setAccessibleName(localized("VLTitleDocumentView"));
    m_copyItem = addItem("VLMenuCopy", "copyText", QKeySequence::Copy);
    m_selectAllItem = addItem("VLMenuSelectAll", "selectAllText", QKeySequence::SelectAll);
    connect(m_copyItem, &QAction::triggered, this, &VellumView::copySelection);
    connect(m_selectAllItem, &QAction::triggered, this, &VellumView::selectAllText);
    connect(pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, &VellumView::clearSelection);
    connect(pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, &VellumView::stateChanged);
    connect(this, &QPdfView::zoomFactorChanged, this, &VellumView::stateChanged);
    connect(this, &QPdfView::zoomModeChanged, this, &VellumView::stateChanged);
    connect(this, &QPdfView::documentChanged, this, [this](QPdfDocument* document) {
        clearSelection();
        if (document) {
            connect(document, &QPdfDocument::statusChanged, this, &VellumView::stateChanged, Qt::UniqueConnection);
            connect(document, &QPdfDocument::pageCountChanged, this, &VellumView::stateChanged, Qt::UniqueConnection);
        }
        emit stateChanged();
    });
}

// The keys act on the view and its children only: in the library, Ctrl+C copies titles.
QAction* VellumView::addItem(const char* titleKey, const char* name, const QKeySequence& key)
{
    auto* item = new QAction(localized(titleKey), this);
    item->setObjectName(QString::fromLatin1(name));
    item->setShortcut(key);
    item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(item);
    return item;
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
    return hasPages() && m_spread.next(currentPage(), document()->pageCount()) >= 0;
}

bool VellumView::canGoToPreviousPage() const
{
    return hasPages() && m_spread.previous(currentPage()) >= 0;
}

void VellumView::goToNextPage()
{
    if (canGoToNextPage())
        pageNavigator()->jump(m_spread.next(currentPage(), document()->pageCount()), QPointF(), 0);
}

void VellumView::goToPreviousPage()
{
    if (canGoToPreviousPage())
        pageNavigator()->jump(m_spread.previous(currentPage()), QPointF(), 0);
}

QList<int> VellumView::shownPages() const
{
    return hasPages() ? m_spread.shownPages(currentPage(), document()->pageCount()) : QList<int>();
}

void VellumView::setSpread(const PageSpread& spread)
{
    if (m_spread == spread)
        return;
    m_spread = spread;
    clearSelection();
    m_images.clear();
    goToPage(currentPage()); // the first page of its spread
    updateScrollRanges();
    viewport()->update();
    emit stateChanged();
}

QSizeF VellumView::spreadPointSize() const
{
    QSizeF size;
    for (int page : shownPages()) {
        const QSizeF pageSize = document()->pagePointSize(page);
        size = QSizeF(size.width() + pageSize.width(), std::max(size.height(), pageSize.height()));
    }
    return size;
}

qreal VellumView::pixelsPerPoint() const
{
    return QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0 * scaleFactor();
}

qreal VellumView::scaleFactor() const
{
    if (zoomMode() == ZoomMode::Custom || !hasPages())
        return zoomFactor();
    // Fitted: the spread fills the view's width, or the whole of it fits (for one page, the
    // scale QPdfView would draw it at).
    const qreal perPoint = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0;
    const QSizeF page = spreadPointSize() * perPoint;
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
    updateScrollRanges();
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
        pageNavigator()->jump(m_spread.firstOf(std::clamp(page, 0, document()->pageCount() - 1)), QPointF(), 0);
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
        goToNextPage();
        break;
    case Qt::Key_PageUp:
        goToPreviousPage();
        break;
    // A book read from the right turns its pages to the left.
    case Qt::Key_Right:
        m_spread.rightToLeft ? goToPreviousPage() : goToNextPage();
        break;
    case Qt::Key_Left:
        m_spread.rightToLeft ? goToNextPage() : goToPreviousPage();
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

// A click neither follows a link nor does anything else than start a selection: QPdfView of
// this Qt release has no mouse handling of its own, and later releases, which follow links on
// click, must not either.
void VellumView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        clearSelection();
        m_dragPage = pageAt(event->position());
        if (m_dragPage >= 0)
            m_dragStart = pagePoint(event->position(), m_dragPage);
    }
    event->accept();
}

void VellumView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragStart && (event->buttons() & Qt::LeftButton) && hasPages()) {
        m_selection.select(*document(), m_dragPage, *m_dragStart, pagePoint(event->position(), m_dragPage));
        viewport()->update();
    }
    event->accept();
}

void VellumView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragStart.reset();
    event->accept();
}

void VellumView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void VellumView::selectAllText()
{
    if (hasPages())
        m_selection.selectAll(*document(), currentPage());
    viewport()->update();
}

void VellumView::clearSelection()
{
    m_dragStart.reset();
    if (m_selection.isEmpty())
        return;
    m_selection.clear();
    viewport()->update();
}

void VellumView::copySelection() const
{
    if (!m_selection.isEmpty())
        QGuiApplication::clipboard()->setText(m_selection.text());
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

QRectF VellumView::pageRect(int page) const
{
    const QList<int> pages = shownPages();
    if (!pages.contains(page))
        return {};
    // As QPdfView lays out one page: the spread at its scale, centred across the width when
    // narrower than the view, at the top; then scrolled. Its pages stand side by side.
    const qreal perPoint = pixelsPerPoint();
    const QMargins margins = documentMargins();
    const qreal spreadWidth = spreadPointSize().width() * perPoint;
    const qreal documentWidth = spreadWidth + margins.left() + margins.right();
    qreal left =
        (std::max<qreal>(documentWidth, viewport()->width()) - spreadWidth) / 2 - horizontalScrollBar()->value();
    const qreal top = margins.top() - verticalScrollBar()->value();
    for (int shown : pages) {
        const QSizeF size = document()->pagePointSize(shown) * perPoint;
        if (shown == page)
            return QRectF(QPointF(left, top), size);
        left += size.width();
    }
    return {};
}

QRectF VellumView::viewportRect(const QRectF& onPage, int page) const
{
    const QRectF shown = pageRect(page < 0 ? currentPage() : page);
    if (shown.isEmpty())
        return {};
    const qreal perPoint = pixelsPerPoint();
    return QRectF(shown.topLeft() + onPage.topLeft() * perPoint, onPage.size() * perPoint);
}

int VellumView::pageAt(QPointF inViewport) const
{
    int nearest = -1;
    qreal distance = 0;
    for (int page : shownPages()) {
        const QRectF shown = pageRect(page);
        const qreal away = inViewport.x() < shown.left()    ? shown.left() - inViewport.x()
                           : inViewport.x() > shown.right() ? inViewport.x() - shown.right()
                                                            : 0;
        if (nearest < 0 || away < distance) {
            nearest = page;
            distance = away;
        }
    }
    return nearest;
}

QPointF VellumView::pagePoint(QPointF inViewport, int page) const
{
    const QRectF shown = pageRect(page < 0 ? currentPage() : page);
    const qreal perPoint = pixelsPerPoint();
    if (shown.isEmpty() || perPoint <= 0)
        return {};
    return (inViewport - shown.topLeft()) / perPoint;
}

QImage VellumView::shownImage(int page) const
{
    return m_images.kept(page);
}

void VellumView::updateScrollRanges()
{
    if (!hasPages())
        return;
    const QSizeF spread = spreadPointSize() * pixelsPerPoint();
    const QMargins margins = documentMargins();
    const int width = int(std::ceil(spread.width())) + margins.left() + margins.right();
    const int height = int(std::ceil(spread.height())) + margins.top() + margins.bottom();
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
}

void VellumView::resizeEvent(QResizeEvent* event)
{
    QPdfView::resizeEvent(event);
    updateScrollRanges();
}

// The pages are drawn here, not by QPdfView: at the device pixel ratio, and two side by side.
void VellumView::paintEvent(QPaintEvent* event)
{
    updateScrollRanges(); // QPdfView lays out one page again after each of its own changes
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().brush(QPalette::Dark));
    const QList<int> pages = shownPages();
    m_images.keepOnly(pages);
    const qreal ratio = viewport()->devicePixelRatioF();
    const QRectF visibleArea(viewport()->rect());
    for (int page : pages) {
        const QRectF shown = pageRect(page);
        const QRectF visible = shown.intersected(visibleArea);
        if (visible.isEmpty())
            continue;
        painter.fillRect(shown, Qt::white);
        const PageImages::Drawn drawn =
            m_images.image(*document(), page, shown.size(), ratio, visible.translated(-shown.topLeft()));
        if (!drawn.image.isNull())
            painter.drawImage(drawn.part.translated(shown.topLeft()), drawn.image);
        if (m_nightMode) {
            // White minus each colour: the page turns dark, its text light.
            painter.setCompositionMode(QPainter::CompositionMode_Difference);
            painter.fillRect(shown, Qt::white);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    painter.setPen(Qt::NoPen);
    for (int page : pages) {
        const QList<QRectF> hits = m_highlights.value(page);
        for (qsizetype i = 0; i < hits.size(); ++i) {
            const bool current = page == m_currentHighlightPage && i == m_currentHighlightIndex;
            painter.setBrush(current ? QColor(255, 140, 0, 130) : QColor(255, 230, 0, 110));
            painter.drawRect(viewportRect(hits[i], page).adjusted(-1, -1, 1, 1));
        }
    }
    if (pages.contains(m_selection.page())) {
        QColor selected = palette().color(QPalette::Highlight);
        selected.setAlpha(110);
        painter.setBrush(selected);
        const QRectF shown = pageRect(m_selection.page());
        const qreal perPoint = pixelsPerPoint();
        for (const QPolygonF& area : m_selection.bounds()) {
            QPolygonF inViewport;
            for (const QPointF& corner : area)
                inViewport << shown.topLeft() + corner * perPoint;
            painter.drawPolygon(inViewport);
        }
    }
}
