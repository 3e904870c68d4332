/*
 * Runs queued operations on a fixed set of worker threads. A worker moves the front item from the
 * waiting list to the running list, runs its body with the mutex released, then removes it. One
 * condition variable serves both idle workers and callers waiting for the queue to drain, so
 * changes are announced with notify_all.
 */
#include "cloudstorage/OperationQueue.h"

#include <algorithm>

#include "protocol/VLOperation.h"

// A limit of 0 becomes 1, since without a worker nothing queued would ever finish.
OperationQueue::OperationQueue(std::size_t maxConcurrent) : m_maxConcurrent(std::max<std::size_t>(1, maxConcurrent))
{
    for (std::size_t i = 0; i < m_maxConcurrent; ++i)
        m_workers.emplace_back([this] { work(); });
}

OperationQueue::~OperationQueue()
{
    // Cancelling comes first because stopping workers still empty the waiting list; they drop
    // cancelled items without running them.
    cancelAllOperations();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (auto& worker : m_workers)
        worker.join();
}

void OperationQueue::addOperation(std::shared_ptr<VLOperation> operation, std::function<void()> body)
{
    {
        std::lock_guard lock(m_mutex);
        m_waiting.push_back({std::move(operation), std::move(body)});
    }
    m_changed.notify_all();
}

void OperationQueue::cancelAllOperations()
{
    std::vector<std::shared_ptr<VLOperation>> all;
    {
        std::lock_guard lock(m_mutex);
        for (auto& item : m_waiting)
            all.push_back(item.operation);
        all.insert(all.end(), m_running.begin(), m_running.end());
    }
    // The copied pointers keep the operations alive, and cancel() is called without the mutex so
    // that it may use the queue itself.
    for (auto& operation : all)
        operation->cancel();
}

std::size_t OperationQueue::operationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting.size() + m_running.size();
}

bool OperationQueue::contains(const VLOperation* operation) const
{
    std::lock_guard lock(m_mutex);
    const auto same = [operation](const auto& held) { return held.get() == operation; };
    return std::any_of(m_running.begin(), m_running.end(), same) ||
           std::any_of(m_waiting.begin(), m_waiting.end(),
                       [operation](const Item& item) { return item.operation.get() == operation; });
}

std::size_t OperationQueue::peakConcurrency() const
{
    std::lock_guard lock(m_mutex);
    return m_peak;
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_waiting.empty() && m_running.empty(); });
}

void OperationQueue::work()
{
    for (;;) {
        Item item;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            // The wait ends with an empty list only when the queue is stopping.
            if (m_waiting.empty())
                return;
            item = std::move(m_waiting.front());
            m_waiting.pop_front();
            // Done under the same lock as the removal above, so contains() and the drain wait
            // never find the operation in neither list.
            m_running.push_back(item.operation);
            m_peak = std::max(m_peak, m_running.size());
        }
        if (!item.operation->isCancelled())
            item.body();
        {
            std::lock_guard lock(m_mutex);
            m_running.erase(std::find(m_running.begin(), m_running.end(), item.operation));
        }
        m_changed.notify_all();
    }
}
