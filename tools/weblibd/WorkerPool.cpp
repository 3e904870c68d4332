/*
 * Runs posted tasks on worker threads that wait on m_ready, while one timer thread moves delayed
 * tasks into the same queue once they are due. One mutex guards the queue, the delayed map and the
 * stop flag; it is released while a task runs, so a task may post further tasks.
 */
#include "tools/weblibd/WorkerPool.h"

namespace weblibd {

WorkerPool::WorkerPool(unsigned threads)
{
    for (unsigned i = 0; i < threads; ++i) {
        m_threads.emplace_back([this] { work(); });
    }
    m_timer = std::thread([this] { time(); });
}

WorkerPool::~WorkerPool()
{
    stop();
}

void WorkerPool::post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_queue.push_back(std::move(task));
            m_ready.notify_one();
            return;
        }
    }
    task();
}

void WorkerPool::postAfter(std::chrono::milliseconds delay, std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_delayed.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
            m_timerChanged.notify_one();
            return;
        }
    }
    task();
}

void WorkerPool::stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return;
        }
        m_stopping = true;
        m_ready.notify_all();
        m_timerChanged.notify_all();
    }
    // The timer goes first: it empties m_delayed into the queue, and the workers leave only when
    // both are empty.
    if (m_timer.joinable()) {
        m_timer.join();
    }
    for (std::thread& thread : m_threads) {
        thread.join();
    }
    m_threads.clear();
}

void WorkerPool::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_ready.wait(lock, [this] { return m_next < m_queue.size() || (m_stopping && m_delayed.empty()); });
        if (m_next == m_queue.size()) {
            return;
        }
        std::function<void()> task = std::move(m_queue[m_next++]);
        // m_next walks the vector, which is cleared when its last task is taken: with three queued
        // tasks m_next goes 1, 2, then back to 0.
        if (m_next == m_queue.size()) {
            m_queue.clear();
            m_next = 0;
        }
        lock.unlock();
        task();
        lock.lock();
    }
}

void WorkerPool::time()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_delayed.empty()) {
            if (m_stopping) {
                // Idle workers can leave only now that m_delayed is empty, and the notify_one
                // calls may not have woken all of them.
                m_ready.notify_all();
                return;
            }
            m_timerChanged.wait(lock);
            continue;
        }
        const auto due = m_delayed.begin()->first;
        if (!m_stopping && std::chrono::steady_clock::now() < due) {
            m_timerChanged.wait_until(lock, due);
            continue;
        }
        // Due (or stopping: a delay is not worth keeping a request from its answer).
        m_queue.push_back(std::move(m_delayed.begin()->second));
        m_delayed.erase(m_delayed.begin());
        m_ready.notify_one();
    }
}

} // namespace weblibd
