#pragma once
#include <QWidget>

class QLabel;
class QLineEdit;

// The viewer toolbar's page indicator ("page 12 of 40") with a field to go to a page: Enter
// goes to the typed page, a number beyond the document is clamped to its first or last page,
// and text that is no page number is refused with a message beside the field. Main thread only.
class PageNumberField final : public QWidget {
    Q_OBJECT
public:
    explicit PageNumberField(QWidget* parent = nullptr);

    // The page shown (counted from 0) of a document of `count` pages; no pages shows nothing.
    void setPage(int page, int count);

    QLabel* indicator() const { return m_indicator; }
    QLineEdit* field() const { return m_field; }
    // Whether the last text typed was refused (the field says so until the next edit).
    bool isRefused() const { return m_refused; }

signals:
    // The user asked for this page (counted from 0, already within the document).
    void pageRequested(int page);

private:
    void handleReturn();
    void setRefused(bool refused);

    QLabel* m_indicator;
    QLineEdit* m_field;
    int m_count = 0;
    bool m_refused = false;
};
