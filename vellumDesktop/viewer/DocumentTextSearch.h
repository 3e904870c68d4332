#pragma once
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

// Finds text in a PDF file on a thread of its own, with a poppler document of its own, so that the
// page shown stays responsive: hits come page by page, in page order, as they are found. Text
// is compared as the library search compares it (case, accents and compatibility forms do
// not matter). A new search, stop() or the destructor ends the one running. Main thread only.
class DocumentTextSearch final : public QObject {
    Q_OBJECT
public:
    explicit DocumentTextSearch(QObject* parent = nullptr);
    ~DocumentTextSearch() override;
    DocumentTextSearch(const DocumentTextSearch&) = delete;
    DocumentTextSearch& operator=(const DocumentTextSearch&) = delete;

    // Searches the file for the text; nothing for a text that folds to nothing.
    void start(const QString& filePath, const QString& text);
    void stop();
    bool isRunning() const { return m_running; }

signals:
    // The hits on one page (counted from 0), each as a rectangle in points of the page.
    void hitsFound(int page, const QList<QRectF>& hits);
    // Every page was searched; `hadText` is false when no page holds any text.
    void finished(bool hadText);

private:
    QThread m_thread;
    QObject* m_context; // lives in m_thread; the search's own document is kept there
    // The search running; the thread drops the pages of an older one.
    std::shared_ptr<std::atomic<quint64>> m_generation = std::make_shared<std::atomic<quint64>>(0);
    bool m_running = false;
};
