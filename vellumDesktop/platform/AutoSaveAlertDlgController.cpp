/*
 * Builds a modal question dialog from a generated form and fills its texts from the bundle. The
 * buttons are wired to slots that end the dialog as accepted or rejected, and runModal turns that
 * outcome into its own codes. The checkbox state is mirrored in m_notShowAgain, which stays
 * readable after the dialog has closed.
 */
#include "platform/AutoSaveAlertDlgController.h"

#include <QDialog>
#include <optional>

#include "common/QNBundle.h"
#include "ui_AutoSaveAlertDlg.h"

namespace {

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

} // namespace

AutoSaveAlertDlgController::AutoSaveAlertDlgController(QObject* parent)
    : QObject(parent), m_window(std::make_unique<QDialog>()), m_ui(std::make_unique<Ui::AutoSaveAlertDlg>())
{
    m_ui->setupUi(m_window.get());
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->setWindowTitle(
        QString::fromStdString(QNBundle::mainBundle()->localizedString("VellumDesktop", std::nullopt)));
    // The message on the window's own background, not as an edit field.
    m_ui->textMessage->setBackgroundRole(QPalette::Window);
    m_ui->textMessage->setText(localized("VLMsgAutoSave"));
    m_ui->buttonOK->setText(localized("VLButtonOK"));
    m_ui->buttonCancel->setText(localized("VLButtonCancel"));
    m_ui->checkNotShowMsg->setText(localized("VLMsgNotShowMsg"));
    m_ui->checkNotShowMsg->setChecked(false);
    connect(m_ui->buttonOK, &QPushButton::clicked, this, &AutoSaveAlertDlgController::okAction);
    connect(m_ui->buttonCancel, &QPushButton::clicked, this, &AutoSaveAlertDlgController::cancelAction);
    // clicked is emitted for the user's clicks but not for setChecked, so setting the box from
    // code would leave m_notShowAgain behind.
    connect(m_ui->checkNotShowMsg, &QCheckBox::clicked, this, &AutoSaveAlertDlgController::checkAction);
}

// Defined here because the header only forward-declares QDialog and the form, and unique_ptr needs
// the complete types to delete them.
AutoSaveAlertDlgController::~AutoSaveAlertDlgController() = default;

int AutoSaveAlertDlgController::runModal()
{
    // QDialog::exec gives 0 for a rejected dialog: keep our own codes.
    return m_window->exec() == QDialog::Accepted ? 0 : -1;
}

void AutoSaveAlertDlgController::setMessage(const QString& text)
{
    m_ui->textMessage->setText(text);
}

void AutoSaveAlertDlgController::okAction()
{
    m_window->accept();
}

void AutoSaveAlertDlgController::cancelAction()
{
    m_window->reject();
}

void AutoSaveAlertDlgController::checkAction()
{
    // Flips instead of reading the box; this matches because both start out false.
    m_notShowAgain = !m_notShowAgain;
}
