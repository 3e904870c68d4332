/*
 * Runs posted jobs one by one on a worker thread that starts with the first post. One mutex guards
 * the queue and its flags, and one condition variable wakes both the worker and waitUntilIdle,
 * hence notify_all throughout.
 */
#include "LabelMessageQueue.h"

#include "VLDTO.h"
#include "VLLog.h"

LabelMessageQueue::~LabelMessageQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void LabelMessageQueue::post(std::string what, Send send)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back({std::move(what), std::move(send)});
        // The thread starts with the first message: most windows never send one.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

void LabelMessageQueue::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    // A job leaves the queue before it is sent, so an empty queue alone does not mean idle.
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void LabelMessageQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
        if (m_jobs.empty())
            return; // stopping, and everything is sent
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        // Sending without the lock lets post return at once even while the server is slow.
        lock.unlock();
        try {
            const std::shared_ptr<VLDTO> answer = job.send();
            // A null answer is passed over without a log entry.
            if (answer && answer->isConnectionError())
                VLLog::Write(VLLOG_LOCATION(), job.what + " not sent: " + answer->getStatus().value_or(""));
        } catch (const std::exception& error) {
            VLLog::Write(VLLOG_LOCATION(), job.what + " not sent: " + error.what());
        }
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}
