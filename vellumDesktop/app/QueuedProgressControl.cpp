#include "app/QueuedProgressControl.h"

#include "platform/ProgressDialogController.h"

QueuedProgressControl::QueuedProgressControl(std::shared_ptr<ProgressDialogController> dialog)
    : m_dialog(std::move(dialog))
{ }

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
    // Without the flag, an update from a worker is queued to the main thread and never waited
    // for; one queued for a dialog that is gone is dropped.
    m_dialog->updateControl(record.message, record.position.value_or(-1), false);
}
