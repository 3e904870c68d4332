/*
 * Hands work from posting threads to the thread that owns the queue, in the order it was posted.
 */
#include "common/QNRunLoop.h"

std::shared_ptr<QNRunLoop> QNRunLoop::current()
{
    thread_local std::shared_ptr<QNRunLoop> loop = std::make_shared<QNRunLoop>();
    return loop;
}

void QNRunLoop::post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
    }
    m_arrived.notify_one();
}

bool QNRunLoop::runOnce(std::chrono::milliseconds timeout)
{
    std::deque<std::function<void()>> batch;
    {
        std::unique_lock lock(m_mutex);
        m_arrived.wait_for(lock, timeout, [&] { return !m_queue.empty(); });
        // Taking the whole batch out lets work run without the mutex, so it can post more, which
        // waits for the next runOnce.
        batch.swap(m_queue);
    }
    for (auto& work : batch)
        work();
    return !batch.empty();
}
