#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QDialog;
namespace Ui {
class AutoSaveAlertDlg;
}

// The confirmation dialog ("AutoSaveAlertDlg"): a message (the auto-save question unless another
// is set), OK, Cancel and "do not show this message again". OK ends the modal run with 0, Cancel
// with -1. Main thread only.
class AutoSaveAlertDlgController final : public QObject {
    Q_OBJECT
public:
    explicit AutoSaveAlertDlgController(QObject* parent = nullptr);
    ~AutoSaveAlertDlgController() override;

    QDialog* window() const { return m_window.get(); }
    // Runs the dialog application-modally; 0 for OK, -1 for Cancel or a closed window.
    int runModal();
    // Replaces the message shown.
    void setMessage(const QString& text);
    bool notShowAgain() const { return m_notShowAgain; }

    void okAction();
    void cancelAction();
    void checkAction();

private:
    std::unique_ptr<QDialog> m_window;
    std::unique_ptr<Ui::AutoSaveAlertDlg> m_ui;
    bool m_notShowAgain = false;
};
