#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class VLOperation;

// Runs operations on worker threads, at most maxConcurrent at once, in the order they were
// added. Safe from any thread. The destructor cancels what is still waiting or running and
// waits for the running ones to end.
class OperationQueue final {
public:
    explicit OperationQueue(std::size_t maxConcurrent = 3);
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    // Queues the operation; `body` runs it on a worker thread (it is not run when the
    // operation was cancelled while waiting).
    void addOperation(std::shared_ptr<VLOperation> operation, std::function<void()> body);
    // Cancels every waiting and running operation.
    void cancelAllOperations();
    // Waiting plus running operations.
    std::size_t operationCount() const;
    // Whether the operation is still waiting or running: once false, its body has returned (or
    // it was dropped unrun) and nothing of it runs any more.
    bool contains(const VLOperation* operation) const;
    std::size_t maxConcurrentOperationCount() const { return m_maxConcurrent; }
    // The most operations that ever ran at the same time (for tests and benchmarks).
    std::size_t peakConcurrency() const;
    void waitUntilAllOperationsAreFinished();

private:
    struct Item {
        std::shared_ptr<VLOperation> operation;
        std::function<void()> body;
    };
    void work();

    const std::size_t m_maxConcurrent;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Item> m_waiting;
    std::vector<std::shared_ptr<VLOperation>> m_running;
    std::vector<std::thread> m_workers;
    std::size_t m_peak = 0;
    bool m_stopping = false;
};
