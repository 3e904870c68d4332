/*
 * Appends each alert's message to a list under a mutex and drops the title; readers copy the list
 * or its size under the same lock.
 */
#include "tests/support/RecordingAlerts.h"

void RecordingAlerts::showAlert(const std::optional<std::string>&, const std::string& message)
{
    std::lock_guard lock(m_mutex);
    m_messages.push_back(message);
}

std::vector<std::string> RecordingAlerts::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

int RecordingAlerts::count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_messages.size());
}
