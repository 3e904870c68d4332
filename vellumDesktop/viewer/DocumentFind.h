#pragma once
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <vector>

#include "viewer/DocumentTextSearch.h"

class QAction;
class QLabel;
class QLineEdit;
class QToolBar;
class VellumView;

// Find in the document of the built-in display, through the toolbar's search field while a
// content is shown there: what is typed is searched (off the main thread) and the first hit is
// shown as soon as it is found; Enter and F3 go to the next hit, Shift+F3 to the previous one,
// and Escape, which empties the field, ends. F3 and Shift+F3 also work while the view is in full
// screen, where Escape ends a find before it leaves full screen. Beside the field: "3 of 17",
// "Not found" or "No text in this document". At most kMaxHits hits are kept. Main thread only.
class DocumentFind final : public QObject {
    Q_OBJECT
public:
    // The field and its toolbar, where the status goes beside it; F3 and Shift+F3 act in `window`.
    DocumentFind(QLineEdit* field, QToolBar* fieldBar, QWidget* window, QObject* parent);

    // The field finds in the view's document from now on: what it held for the library is set
    // aside until detach(), which gives it back.
    void attach(VellumView* view, const QString& filePath);
    void detach();
    bool isAttached() const { return !m_view.isNull(); }

    void findNext();
    void findPrevious();
    int hitCount() const { return int(m_hits.size()); }
    // Index of the hit shown; -1 for none.
    int currentHit() const { return m_current; }
    QLabel* statusLabel() const { return m_status; }
    const DocumentTextSearch& search() const { return m_search; }

    static constexpr int kMaxHits = 10000;

private:
    struct Hit {
        int page;
        QRectF rect; // in points of the page
    };

    void handleText(const QString& text);
    void handleHits(int page, const QList<QRectF>& rects);
    void handleFinished(bool hadText);
    // Highlights the hits on the view, and goes to the current one's page when asked.
    void showCurrent(bool goThere);
    void updateStatus();
    // Escape on the view in full screen, where the field is out of reach, ends a find first.
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QLineEdit> m_field;
    QLabel* m_status;
    QAction* m_statusItem;
    QAction* m_next;
    QAction* m_previous;
    DocumentTextSearch m_search;
    QPointer<VellumView> m_view;
    QString m_filePath;
    QString m_libraryText;
    QString m_libraryPlaceholder;
    std::vector<Hit> m_hits;
    int m_current = -1;
    bool m_finished = false;
    bool m_hadText = true;
};
