/*
 * Runs posted jobs one at a time on a worker thread. Queue and worker share one State, whose mutex
 * guards jobs, busy and stopping and whose single condition variable serves both directions: post
 * and the destructor wake the worker, and the worker wakes those waiting for idle. Idle means that
 * jobs is empty and busy is false, since a job leaves the deque before it is sent.
 */
#include "library/LabelMessageQueue.h"

#include "protocol/VLDTO.h"
#include "common/VLLog.h"

LabelMessageQueue::LabelMessageQueue() : m_state(std::make_shared<State>())
{ }

LabelMessageQueue::~LabelMessageQueue()
{
    bool idle = false;
    {
        std::unique_lock lock(m_state->mutex);
        idle = m_state->changed.wait_for(lock, kQuitWait, [this] { return m_state->jobs.empty() && !m_state->busy; });
        m_state->stopping = true;
        if (!idle) {
            VLLog::Write(VLLOG_LOCATION(), "label messages left for the next synchronisation: " +
                                               std::to_string(m_state->jobs.size() + (m_state->busy ? 1 : 0)));
            // Without this the detached worker would go on through the whole backlog, as run ends
            // only on an empty deque.
            m_state->jobs.clear();
        }
    }
    m_state->changed.notify_all();
    if (!m_thread.joinable())
        return;
    if (idle)
        m_thread.join();
    else
        m_thread.detach(); // a slow server keeps its thread, not the quitting window
}

void LabelMessageQueue::post(std::string what, Send send)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->jobs.push_back({std::move(what), std::move(send)});
        // The thread starts with the first message: most windows never send one.
        if (!m_thread.joinable())
            m_thread = std::thread([state = m_state] { run(state); });
    }
    m_state->changed.notify_all();
}

void LabelMessageQueue::waitUntilIdle()
{
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait(lock, [this] { return m_state->jobs.empty() && !m_state->busy; });
}

void LabelMessageQueue::run(const std::shared_ptr<State>& state)
{
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->changed.wait(lock, [&] { return !state->jobs.empty() || state->stopping; });
        if (state->jobs.empty())
            return; // stopping, and everything is sent
        Job job = std::move(state->jobs.front());
        state->jobs.pop_front();
        // Set under the same lock as the pop, so no waiter can see an empty deque and take a
        // message still under way for finished.
        state->busy = true;
        // The mutex is free during the exchange, so post does not wait for the server.
        lock.unlock();
        try {
            const std::shared_ptr<VLDTO> answer = job.send();
            if (answer && answer->isConnectionError())
                VLLog::Write(VLLOG_LOCATION(), job.what + " not sent: " + answer->getStatus().value_or(""));
        } catch (const std::exception& error) {
            VLLog::Write(VLLOG_LOCATION(), job.what + " not sent: " + error.what());
        }
        lock.lock();
        state->busy = false;
        state->changed.notify_all();
    }
}
