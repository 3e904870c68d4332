#pragma once
#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/QNProgress.h"

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
namespace Ui {
class ProgressDialog;
}

// The application's one progress dialog ("ProgressDialog"): a 0-100 bar and one line of text.
// Made, shown and destroyed on the GUI thread; updateControl may be called from any thread, and
// its widgets are only ever touched on the GUI thread.
class ProgressDialogController final : public QObject {
    Q_OBJECT
public:
    explicit ProgressDialogController(QObject* parent = nullptr);
    ~ProgressDialogController() override;
    ProgressDialogController(const ProgressDialogController&) = delete;
    ProgressDialogController& operator=(const ProgressDialogController&) = delete;

    // A controller shared with worker threads: whichever thread lets go of it last, it is
    // destroyed on the GUI thread. Call on the GUI thread.
    static std::shared_ptr<ProgressDialogController> create();

    QDialog* window() const { return m_window.get(); }
    QProgressBar* progress() const;
    QLabel* textField() const;
    QPushButton* buttonOK() const;
    QPushButton* buttonCancel() const;

    // Shows the message (when given) and the position (when 0 or more). On the GUI thread the
    // change is made at once. From any other thread it is queued to the GUI thread whatever the
    // flag; with `inMainThread` set the caller waits until it is shown. Changes queued and not
    // shown yet are merged into one, so a fast reporter never floods the event queue.
    void updateControl(const std::optional<std::string>& message, std::int32_t position, bool inMainThread);

    // Shows the window above normal and modal windows. Main thread only.
    void showWindow();
    // Closes the window. Main thread only.
    void close();

    // How often, in this process, an update reached the widgets on a thread other than the GUI
    // thread (it is then handed over instead). Stays 0 unless a caller goes around updateControl.
    static int offThreadUpdates() { return s_offThreadUpdates.load(); }

private:
    bool onGuiThread() const;
    // GUI thread only; from another thread the record is counted and handed over.
    void applyUpdate(const QNProgress::UpdateRecord& record);
    // Takes the merged queued changes and shows them. GUI thread.
    void applyPending();
    void queue(const QNProgress::UpdateRecord& record);

    std::unique_ptr<QDialog> m_window;
    std::unique_ptr<Ui::ProgressDialog> m_ui;
    std::mutex m_pendingMutex;
    QNProgress::UpdateRecord m_pending;
    bool m_flushPosted = false;
    static std::atomic<int> s_offThreadUpdates;
};
