#include "viewer/FullScreenView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QPdfPageNavigator>
#include <algorithm>

FullScreenView::FullScreenView(QWidget* parent) : QPdfView(parent), m_document(new QPdfDocument(this))
{
    setPageMode(PageMode::MultiPage);
    setZoomMode(ZoomMode::FitToWidth);
    setFocusPolicy(Qt::StrongFocus);
    setDocument(m_document);
}

FullScreenView::~FullScreenView()
{
    setDocument(nullptr);
    // QtPdf 6.4 leaves the page renderer's worker thread behind unless it is stopped first.
    if (auto* renderer = findChild<QPdfPageRenderer*>())
        renderer->setRenderMode(QPdfPageRenderer::RenderMode::SingleThreaded);
}

void FullScreenView::loadFile(const QString& path)
{
    m_document->close();
    m_document->load(path); // a failure leaves the document empty, and the view with it
    pageNavigator()->jump(0, QPointF(), 0);
}

void FullScreenView::loadEmptyPage()
{
    m_document->close();
}

int FullScreenView::currentPage() const
{
    return pageNavigator()->currentPage();
}

void FullScreenView::goToPage(int page)
{
    if (m_document->status() == QPdfDocument::Status::Ready && m_document->pageCount() > 0)
        pageNavigator()->jump(std::clamp(page, 0, m_document->pageCount() - 1), QPointF(), 0);
}

void FullScreenView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_F11:
        break;
    case Qt::Key_Home:
        goToPage(0);
        event->accept();
        return;
    case Qt::Key_End:
        goToPage(m_document->pageCount() - 1);
        event->accept();
        return;
    default:
        QPdfView::keyPressEvent(event); // arrows and Page Up/Down scroll through the pages
        return;
    }
    if (isInFullScreenMode())
        fullScreenDisable();
    else
        fullScreenEnable();
    event->accept();
    emit escapePressed();
}

void FullScreenView::mousePressEvent(QMouseEvent* event)
{
    // Control-click is the secondary click, Alt-click the other-button click, as on a one-button
    // mouse; a plain click does nothing here.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (event->button() == Qt::LeftButton && (modifiers & Qt::ControlModifier)) {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, event->position().toPoint(), event->globalPosition().toPoint(),
                               modifiers);
        QApplication::sendEvent(this, &menu);
    } else if (event->button() == Qt::LeftButton && (modifiers & Qt::AltModifier)) {
        QMouseEvent other(event->type(), event->position(), event->globalPosition(), Qt::MiddleButton, Qt::MiddleButton,
                          modifiers);
        QPdfView::mousePressEvent(&other);
    }
    event->accept();
}
