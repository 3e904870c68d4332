#include "ProgressDialogController.h"

#include <QDialog>

#include "MainThreadDispatcher.h"
#include "StringResource.h"
#include "ui_ProgressDialog.h"

ProgressDialogController::ProgressDialogController(QObject* parent)
    : QObject(parent), m_window(std::make_unique<QDialog>()), m_ui(std::make_unique<Ui::ProgressDialog>())
{
    m_ui->setupUi(m_window.get());
    m_window->setWindowTitle(QString::fromStdString(StringResource::getAppName()));
}

ProgressDialogController::~ProgressDialogController() = default;

QProgressBar* ProgressDialogController::progress() const
{
    return m_ui->progress;
}

QLabel* ProgressDialogController::textField() const
{
    return m_ui->textField;
}

QPushButton* ProgressDialogController::buttonOK() const
{
    return m_ui->_buttonOK;
}

QPushButton* ProgressDialogController::buttonCancel() const
{
    return m_ui->_buttonCancel;
}

void ProgressDialogController::updateControl(const std::optional<std::string>& message, std::int32_t position,
                                             bool inMainThread)
{
    const QNProgress::UpdateRecord record = QNProgress::UpdateRecord::make(message, position);
    if (record.empty())
        return;
    if (inMainThread)
        MainThreadDispatcher::performAndWait([&] { applyUpdate(record); });
    else
        applyUpdate(record);
}

void ProgressDialogController::applyUpdate(const QNProgress::UpdateRecord& record)
{
    if (record.message)
        m_ui->textField->setText(QString::fromStdString(*record.message));
    if (record.position)
        m_ui->progress->setValue(*record.position);
}

void ProgressDialogController::showWindow()
{
    m_window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_window->show();
    m_window->raise();
}

void ProgressDialogController::close()
{
    m_window->close();
}
