#pragma once
#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "QNProgress.h"

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
namespace Ui {
class ProgressDialog;
}

// The application's one progress dialog ("ProgressDialog"): a 0-100 bar and one line of text.
// Made and shown on the main thread; updateControl may be called from any thread with the
// main-thread flag set (the caller then waits until the update is shown).
class ProgressDialogController final : public QObject {
    Q_OBJECT
public:
    explicit ProgressDialogController(QObject* parent = nullptr);
    ~ProgressDialogController() override;
    ProgressDialogController(const ProgressDialogController&) = delete;
    ProgressDialogController& operator=(const ProgressDialogController&) = delete;

    QDialog* window() const { return m_window.get(); }
    QProgressBar* progress() const;
    QLabel* textField() const;
    QPushButton* buttonOK() const;
    QPushButton* buttonCancel() const;

    // Shows the message (when given) and the position (when 0 or more); on the main thread,
    // waiting, when `inMainThread` is set, else on the calling thread.
    void updateControl(const std::optional<std::string>& message, std::int32_t position, bool inMainThread);
    void applyUpdate(const QNProgress::UpdateRecord& record);

    // Shows the window above normal and modal windows. Main thread only.
    void showWindow();
    // Closes the window. Main thread only.
    void close();

private:
    std::unique_ptr<QDialog> m_window;
    std::unique_ptr<Ui::ProgressDialog> m_ui;
};
