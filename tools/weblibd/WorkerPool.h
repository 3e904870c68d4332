#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace weblibd {

// A fixed number of threads that run posted tasks in order, and tasks posted to run after a
// delay (kept by one timer thread, not by a worker). Only whole requests reach it, so a
// connection that is idle or slow costs no worker. stop() runs what is queued, delayed tasks
// at once, then ends the threads; a task posted after that runs on the caller's thread.
class WorkerPool final {
public:
    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> task);
    void postAfter(std::chrono::milliseconds delay, std::function<void()> task);
    void stop();

private:
    void work();
    void time();

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_timerChanged;
    std::vector<std::function<void()>> m_queue; // front first
    std::size_t m_next = 0;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> m_delayed;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
    std::thread m_timer;
};

} // namespace weblibd
