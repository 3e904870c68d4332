#pragma once
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// Holds back a content view's refills while it sits hidden in its window (the other view's tab is
// on screen, or the viewer): a keystroke in the search field or a column click then pays for the
// view on screen only. The refill is made when the view shows again. A view without a window
// around it always refills at once.
class RefillWhenShown final : public QObject {
public:
    // `refill` brings the view up to date (sort and search); called when a held refill is due.
    RefillWhenShown(QWidget* view, std::function<void()> refill, QObject* parent = nullptr);

    // True (and the refill held) when the view is hidden in its window; false when the caller
    // should refill now.
    bool held();
    // The view was refilled another way: nothing is due any more.
    void done() { m_due = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_view;
    std::function<void()> m_refill;
    bool m_due = false;
};
