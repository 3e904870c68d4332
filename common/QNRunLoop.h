#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// A per-thread queue of work, run by the thread that owns it. Asynchronous transfers deliver
// their events to the run loop of the thread that started them; that thread keeps running its
// loop (runOnce) until the transfer is done. post() is safe from any thread.
class QNRunLoop final {
public:
    // The calling thread's run loop (made on first use).
    static std::shared_ptr<QNRunLoop> current();

    void post(std::function<void()> work);
    // Runs the queued work, waiting up to `timeout` for some to arrive. Returns whether any ran.
    bool runOnce(std::chrono::milliseconds timeout = std::chrono::milliseconds(100));

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::function<void()>> m_queue;
};
