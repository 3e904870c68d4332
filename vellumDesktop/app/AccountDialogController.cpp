/*
 * Shows a form for the web library's user ID and access code and records what is entered. The
 * constructor sets the texts and ties both fields to updateButtons, which enables OK while both
 * are filled. The same dialog serves repeated openings, so open and okAction clear the access code
 * between uses. accountSaved goes out after a successful save, while a failed one leaves the
 * dialog open.
 */
#include "app/AccountDialogController.h"

#include <QDialog>
#include <optional>

#include "library/AccountStore.h"
#include "common/FrameworkException.h"
#include "common/QNBundle.h"
#include "ui_AccountDialog.h"

namespace {

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

} // namespace

AccountDialogController::AccountDialogController(QWidget* parent)
    : QObject(parent), m_window(std::make_unique<QDialog>(parent)), m_ui(std::make_unique<Ui::AccountDialog>())
{
    m_ui->setupUi(m_window.get());
    m_window->setWindowTitle(localized("VLTitleAccount"));
    m_ui->textMessage->setText(localized("VLMsgAccount"));
    m_ui->labelUserID->setText(localized("VLMsgAccountUserID"));
    m_ui->labelAccessCode->setText(localized("VLMsgAccountAccessCode"));
    m_ui->buttonOK->setText(localized("VLButtonOK"));
    m_ui->buttonCancel->setText(localized("VLButtonCancel"));
    connect(m_ui->buttonOK, &QPushButton::clicked, this, &AccountDialogController::okAction);
    connect(m_ui->buttonCancel, &QPushButton::clicked, m_window.get(), &QDialog::reject);
    connect(m_ui->fieldUserID, &QLineEdit::textChanged, this, &AccountDialogController::updateButtons);
    connect(m_ui->fieldAccessCode, &QLineEdit::textChanged, this, &AccountDialogController::updateButtons);
    // No textChanged has come yet, so the state of OK for the empty fields is set by hand.
    updateButtons();
}

AccountDialogController::~AccountDialogController() = default;

QLineEdit* AccountDialogController::userIdField() const
{
    return m_ui->fieldUserID;
}

QLineEdit* AccountDialogController::accessCodeField() const
{
    return m_ui->fieldAccessCode;
}

QPushButton* AccountDialogController::buttonOK() const
{
    return m_ui->buttonOK;
}

void AccountDialogController::open()
{
    try {
        m_ui->fieldUserID->setText(QString::fromStdString(AccountStore::UserID()));
    } catch (const FrameworkException&) {
        // No readable identity yet: the fields start empty.
    }
    // Drops a code left from a cancelled opening; the change also runs updateButtons, which
    // disables OK.
    m_ui->fieldAccessCode->clear();
    m_window->open();
}

bool AccountDialogController::okAction()
{
    try {
        // The ID loses blanks at both ends, but the code is stored as typed, since a blank may
        // belong to it.
        AccountStore::Save(m_ui->fieldUserID->text().trimmed().toStdString(),
                           m_ui->fieldAccessCode->text().toStdString());
    } catch (const FrameworkException& error) {
        error.alertPanel(QNBundle::mainBundle()->identifier(), "VellumDesktop");
        // Both fields keep their text, so the user can correct it and press OK again.
        return false;
    }
    // The closed dialog lives on, and the code should not stay in its field.
    m_ui->fieldAccessCode->clear();
    m_window->accept();
    // Emitted last, so that a directly connected slot finds the account recorded and the dialog
    // closed.
    emit accountSaved();
    return true;
}

void AccountDialogController::updateButtons()
{
    // Trims the ID as okAction does, so an ID of blanks alone keeps OK disabled; a code of blanks
    // counts as filled.
    m_ui->buttonOK->setEnabled(!m_ui->fieldUserID->text().trimmed().isEmpty() &&
                               !m_ui->fieldAccessCode->text().isEmpty());
}
