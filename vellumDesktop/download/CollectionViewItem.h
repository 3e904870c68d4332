#pragma once
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "download/DCInfoItem.h"

class MainThreadOperationDelegate;
class OperationQueue;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class S3Sync;
class VLOperation;

// One content of the download dialog: thumbnail, title, author, download date, the download
// and cancel buttons, progress bar and text, and the notice for a type that cannot be opened.
// Idle (download button shown), downloading (cancel button and progress shown) or complete
// (file present and not empty: download button disabled). Its download runs on the dialog's
// queue; progress reaches it through main-thread hand-offs. Main thread only.
class CollectionViewItem final : public QWidget {
    Q_OBJECT
public:
    CollectionViewItem(DCInfoItem item, std::shared_ptr<OperationQueue> queue, QWidget* parent = nullptr);
    // Cancels a running download; the operation ends on its own thread (see keepAlive).
    ~CollectionViewItem() override;

    // Starts the download unless the file is already here or a download of this item is going on.
    void BeginDownload();
    // Cancels the download; the item becomes downloadable again once the operation has stopped
    // and removed what it had written.
    void CancelDownload();
    // Shows the download button titled for the file's presence and checks the type.
    void ReloadView();
    // The "not supported" notice for a type that cannot be opened (download button hidden).
    void checkContents();
    // Exactly when the download button is enabled.
    bool isDownloadable() const;
    bool isDownloading() const { return m_state != State::Idle; }
    std::int32_t GetPrimaryID() const { return m_rowId; }
    const DCInfoItem& item() const { return m_item; }
    // What a running download uses and so must outlive this item until the queue is done with it.
    std::vector<std::shared_ptr<void>> keepAlive() const;

    QLabel* thumbnailView() const { return m_image; }
    QPushButton* downloadButton() const { return m_downloadButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QLabel* progressText() const { return m_progressText; }
    QLabel* noticeText() const { return m_noticeText; }
    QLabel* noticeImage() const { return m_noticeImage; }

signals:
    // A download of this item ended (finished, failed or cancelled) and its operation stopped.
    void downloadEnded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class State { Idle, Downloading, Cancelling };
    void setUpControls();
    void showProgressControls(bool shown);
    void handleStart(double expected);
    void handleProgress(double expected, double received);
    // Polled while an operation of this item is in the queue: its end is when its file is final.
    void checkOperationEnded();
    bool hasContentFile() const;

    DCInfoItem m_item;
    std::int32_t m_rowId = 0;
    std::shared_ptr<OperationQueue> m_queue;
    std::shared_ptr<S3Sync> m_sync;
    std::shared_ptr<MainThreadOperationDelegate> m_delegate;
    std::shared_ptr<VLOperation> m_operation;
    State m_state = State::Idle;
    double m_expectedLength = 0;

    QLabel* m_image = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_author = nullptr;
    QLabel* m_date = nullptr;
    QPushButton* m_downloadButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_noticeImage = nullptr;
    QLabel* m_noticeText = nullptr;
    QTimer* m_poll = nullptr;
    bool m_thumbnailMade = false;
};
