#include "platform/WidgetAlertPresenter.h"

#include <QMessageBox>

#include "platform/MainThreadDispatcher.h"

void WidgetAlertPresenter::showAlert(const std::optional<std::string>& title, const std::string& message)
{
    MainThreadDispatcher::performAndWait([&] {
        QMessageBox box(QMessageBox::Critical, title ? QString::fromStdString(*title) : QString(),
                        QString::fromStdString(message), QMessageBox::Ok);
        // Plain text: an encoded address with percent signs or markup is shown as it is.
        box.setTextFormat(Qt::PlainText);
        box.setObjectName(QStringLiteral("VellumAlert"));
        box.exec();
    });
}
