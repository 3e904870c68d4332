/*
 * Turns one text field into a document search while a view is attached, and back into the
 * library's field afterwards. Each change of the text restarts the search in handleText; the
 * search reports hits and its end through signals, which fill one flat list of hits and a current
 * index. Every step through that list redraws the view's highlights and the status label from this
 * shared state. Being attached means nothing more than that the view pointer is set, so the order
 * in which attach and detach change it matters.
 */
#include "viewer/DocumentFind.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolBar>
#include <optional>

#include "common/QNBundle.h"
#include "viewer/VellumView.h"

namespace {

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

} // namespace

DocumentFind::DocumentFind(QLineEdit* field, QToolBar* fieldBar, QWidget* window, QObject* parent)
    : QObject(parent), m_field(field), m_status(new QLabel(fieldBar))
{
    m_status->setObjectName(QStringLiteral("findStatus"));
    m_status->setAccessibleName(localized("VLFindStatusName"));
    m_status->setContentsMargins(6, 0, 6, 0);
    m_statusItem = fieldBar->addWidget(m_status);
    // A widget in a toolbar is shown and hidden through the action that addWidget returned, not
    // through the widget itself.
    m_statusItem->setVisible(false);

    m_next = new QAction(localized("VLMenuFindNext"), window);
    m_next->setObjectName(QStringLiteral("findNext"));
    m_next->setShortcut(QKeySequence(Qt::Key_F3));
    m_previous = new QAction(localized("VLMenuFindPrevious"), window);
    m_previous->setObjectName(QStringLiteral("findPrevious"));
    m_previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    for (QAction* item : {m_next, m_previous}) {
        item->setShortcutContext(Qt::WindowShortcut);
        item->setEnabled(false);
        // A shortcut works only where its action has been added to a widget; these stay disabled
        // until a view is attached.
        window->addAction(item);
    }
    connect(m_next, &QAction::triggered, this, &DocumentFind::findNext);
    connect(m_previous, &QAction::triggered, this, &DocumentFind::findPrevious);
    connect(field, &QLineEdit::textChanged, this, &DocumentFind::handleText);
    connect(field, &QLineEdit::returnPressed, this, [this] {
        if (isAttached())
            findNext();
    });
    connect(&m_search, &DocumentTextSearch::hitsFound, this, &DocumentFind::handleHits);
    connect(&m_search, &DocumentTextSearch::finished, this, &DocumentFind::handleFinished);
}

void DocumentFind::attach(VellumView* view, const QString& filePath)
{
    // Only the first attach saves the library's text. On a change from one view straight to
    // another, the field holds a find text, which must not replace what was saved.
    if (!isAttached()) {
        m_libraryText = m_field->text();
        m_libraryPlaceholder = m_field->placeholderText();
    }
    if (m_view && m_view != view) {
        m_view->removeAction(m_next);
        m_view->removeAction(m_previous);
        m_view->removeEventFilter(this);
    }
    m_view = view;
    // In full screen the view is a window of its own, which the main window's keys do not reach.
    m_view->addAction(m_next);
    m_view->addAction(m_previous);
    m_view->installEventFilter(this);
    m_filePath = filePath;
    m_field->setPlaceholderText(localized("VLSearchDocumentPlaceholder"));
    m_next->setEnabled(true);
    m_previous->setEnabled(true);
    // View and path are set by now, because clearing the field runs handleText through
    // textChanged. A field that was already empty sends no signal, hence the direct call after it,
    // which also drops the hits of the previous document.
    m_field->clear(); // starts nothing: an empty text ends the search
    handleText(QString());
}

void DocumentFind::detach()
{
    if (!isAttached())
        return;
    // This must run while the view is still set, since handleText does nothing once detached. It
    // stops the search and empties the hits.
    handleText(QString());
    if (m_view) {
        m_view->setHighlights({});
        m_view->removeAction(m_next);
        m_view->removeAction(m_previous);
        m_view->removeEventFilter(this);
    }
    // Cleared before the library's text goes back into the field: the textChanged that follows
    // then finds nothing attached and starts no document search.
    m_view = nullptr;
    m_next->setEnabled(false);
    m_previous->setEnabled(false);
    m_field->setPlaceholderText(m_libraryPlaceholder);
    m_field->setText(m_libraryText); // the library's filter as it was
    updateStatus();
}

void DocumentFind::handleText(const QString& text)
{
    if (!isAttached())
        return;
    m_search.stop();
    m_hits.clear();
    m_current = -1;
    m_finished = false;
    m_hadText = true;
    if (!text.trimmed().isEmpty())
        m_search.start(m_filePath, text);
    // A blank text starts no search, so the find counts as finished at once.
    m_finished = !m_search.isRunning();
    showCurrent(false);
    updateStatus();
}

void DocumentFind::handleHits(int page, const QList<QRectF>& rects)
{
    for (const QRectF& rect : rects) {
        // The hit after the 10,000th stops the search, and the find ends as a finished one with
        // the hits kept so far.
        if (m_hits.size() >= size_t(kMaxHits)) {
            m_search.stop();
            handleFinished(true);
            return;
        }
        m_hits.push_back({page, rect});
    }
    // Only the batch that brings the first hit moves the view; later ones add highlights and leave
    // the reader's page alone.
    const bool first = m_current < 0 && !m_hits.empty();
    if (first)
        m_current = 0; // the first hit is shown at once, before the search ends
    showCurrent(first);
    updateStatus();
}

void DocumentFind::handleFinished(bool hadText)
{
    m_finished = true;
    m_hadText = hadText;
    updateStatus();
}

void DocumentFind::findNext()
{
    if (!isAttached() || m_hits.empty())
        return;
    // Wraps at the end: with 17 hits, index 16 gives 17 % 17 = 0.
    m_current = (m_current + 1) % hitCount();
    showCurrent(true);
    updateStatus();
}

void DocumentFind::findPrevious()
{
    if (!isAttached() || m_hits.empty())
        return;
    // The count is added first because -1 % 17 is -1 in C++. From index 0 this gives (0 + 17 - 1)
    // % 17 = 16, the last hit.
    m_current = (m_current + hitCount() - 1) % hitCount();
    showCurrent(true);
    updateStatus();
}

void DocumentFind::showCurrent(bool goThere)
{
    if (!m_view)
        return;
    QHash<int, QList<QRectF>> byPage;
    int indexOnPage = -1;
    for (int i = 0; i < hitCount(); ++i) {
        QList<QRectF>& onPage = byPage[m_hits[size_t(i)].page];
        // The size before the append is the hit's place on its own page. With hits on pages 0, 0,
        // 2, 2 and current index 3, the view gets page 2 and index 1.
        if (i == m_current)
            indexOnPage = int(onPage.size());
        onPage.append(m_hits[size_t(i)].rect);
    }
    const int page = m_current >= 0 ? m_hits[size_t(m_current)].page : -1;
    if (goThere && page >= 0)
        m_view->goToPage(page);
    m_view->setHighlights(byPage, page, indexOnPage);
}

bool DocumentFind::eventFilter(QObject* watched, QEvent* event)
{
    // The event first: a view being destroyed still sends events, and is no VellumView any more.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        watched == m_view && m_view->isInFullScreenMode() && m_field && !m_field->text().isEmpty()) {
        m_field->clear(); // ends the find, as Escape in the field does
        // Consuming the key keeps the view from also acting on it; with the field now empty, the
        // next Escape gets through.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void DocumentFind::updateStatus()
{
    QString text;
    if (isAttached() && !m_field->text().trimmed().isEmpty()) {
        // Hits come first, so the count already shows and grows while the search runs. Whether the
        // document has text at all matters only once a search has ended without hits.
        if (!m_hits.empty())
            text = localized("VLFindCount").arg(m_current + 1).arg(hitCount());
        else if (!m_finished)
            text = localized("VLFindSearching");
        else
            text = m_hadText ? localized("VLFindNotFound") : localized("VLFindNoText");
    }
    m_status->setText(text);
    m_statusItem->setVisible(!text.isEmpty());
}
