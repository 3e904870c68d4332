#include "QueuedProgressControl.h"

#include <QMetaObject>

#include "ProgressDialogController.h"

QueuedProgressControl::QueuedProgressControl(std::shared_ptr<ProgressDialogController> dialog)
    : m_dialog(std::move(dialog))
{
}

void QueuedProgressControl::SetPos(std::int32_t position, bool)
{
    post(QNProgress::UpdateRecord::make(std::nullopt, GetRangedPos(position)));
}

void QueuedProgressControl::SetMsg(const std::string& utf8Text, bool)
{
    post(QNProgress::UpdateRecord::make(utf8Text, -1));
}

void QueuedProgressControl::post(const QNProgress::UpdateRecord& record)
{
    if (!m_dialog || record.empty())
        return;
    // The dialog is the context: an update queued for a dialog that is gone is dropped.
    ProgressDialogController* dialog = m_dialog.get();
    QMetaObject::invokeMethod(dialog, [dialog, record] { dialog->applyUpdate(record); }, Qt::QueuedConnection);
}
