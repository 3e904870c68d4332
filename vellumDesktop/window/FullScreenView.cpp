#include "FullScreenView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QPdfPageNavigator>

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

void FullScreenView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QPdfView::keyPressEvent(event);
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
        QContextMenuEvent menu(QContextMenuEvent::Mouse, event->position().toPoint(),
                               event->globalPosition().toPoint(), modifiers);
        QApplication::sendEvent(this, &menu);
    } else if (event->button() == Qt::LeftButton && (modifiers & Qt::AltModifier)) {
        QMouseEvent other(event->type(), event->position(), event->globalPosition(), Qt::MiddleButton,
                          Qt::MiddleButton, modifiers);
        QPdfView::mousePressEvent(&other);
    }
    event->accept();
}
