#pragma once
#include <QObject>
#include <memory>

class QDialog;
class QLineEdit;
class QPushButton;
namespace Ui {
class AccountDialog;
}

// The account dialog: user ID and access code of the web library, recorded in the identity
// database. Reached from the Library menu and offered at the first start without an account.
// Main thread only.
class AccountDialogController final : public QObject {
    Q_OBJECT
public:
    explicit AccountDialogController(QWidget* parent = nullptr);
    ~AccountDialogController() override;

    QDialog* window() const { return m_window.get(); }
    QLineEdit* userIdField() const;
    QLineEdit* accessCodeField() const;
    QPushButton* buttonOK() const;

    // Shows the dialog without waiting (window-modal over the parent); fills in the recorded
    // user ID, never the access code.
    void open();
    // Records the account and closes the dialog; an error is shown and the dialog stays.
    // True when recorded.
    bool okAction();

signals:
    void accountSaved();

private:
    void updateButtons();

    std::unique_ptr<QDialog> m_window;
    std::unique_ptr<Ui::AccountDialog> m_ui;
};
