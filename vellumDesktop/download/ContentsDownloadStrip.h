#pragma once
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class MainThreadOperationDelegate;
class QLabel;
class QProgressBar;
class QPushButton;
class S3Sync;

// A content's download started from a content view: its title, a progress bar and a cancel
// button below the view while it runs. The download runs on a worker thread with the strip's
// own sync object, which the worker shares, so the strip may go before the worker ends. Main
// thread only.
class ContentsDownloadStrip : public QWidget {
    Q_OBJECT
public:
    ContentsDownloadStrip(std::int32_t rowId, QWidget* parent = nullptr);
    ~ContentsDownloadStrip() override;

    std::int32_t rowId() const { return m_rowId; }
    // Whether the content's file is here and not empty.
    bool hasContentFile() const;
    // The sync object for the next run: the earlier one with its cancel flag cleared, or a new one.
    std::shared_ptr<S3Sync> PrepareSync();
    std::shared_ptr<S3Sync> sync() const { return m_sync; }
    // Hands the download's progress to the bar and the title text on the main thread.
    std::shared_ptr<MainThreadOperationDelegate> progressDelegate() const { return m_delegate; }
    // Shows or hides the cancel button.
    void SetCancelBtnTransparent(bool transparent);
    // After the run: the view redraws (the content shows when its file arrived) and the strip goes.
    void ReloadView();
    void setOnReload(std::function<void()> reload) { m_reload = std::move(reload); }
    // Stops the download; the worker ends at the storage exchange's next check.
    void CancelDownload();

    QProgressBar* progressBar() const { return m_progressBar; }
    QLabel* titleText() const { return m_titleText; }
    QPushButton* cancelButton() const { return m_cancelButton; }

private:
    std::int32_t m_rowId;
    std::string m_path;
    std::shared_ptr<S3Sync> m_sync;
    std::shared_ptr<MainThreadOperationDelegate> m_delegate;
    std::function<void()> m_reload;
    QLabel* m_titleText = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
