#include "app/StatusBarProgress.h"

#include <QMetaObject>

#include "window/LibraryCloudStatus.h"

StatusBarProgress::StatusBarProgress(LibraryCloudStatus* status) : m_status(status)
{ }

void StatusBarProgress::SetPos(std::int32_t position, bool)
{
    const std::int32_t percent = GetRangedPos(position);
    // A transfer reports every piece: only a new percentage is worth a trip to the main thread.
    if (percent == m_shown || !m_status)
        return;
    m_shown = percent;
    QMetaObject::invokeMethod(
        m_status.data(),
        [status = m_status, percent] {
            if (status)
                status->showSyncProgress(percent);
        },
        Qt::QueuedConnection);
}

void StatusBarProgress::SetMsg(const std::string&, bool)
{ }
