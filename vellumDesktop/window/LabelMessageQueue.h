#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class VLDTO;

// Sends the label and filing messages of the window to the web library one after another, in
// the order they were posted, on a thread of its own: the exchanges are synchronous and the
// server may be slow or unreachable, which must never hold up the window. Answers are only
// logged (a message that did not reach the server is not repeated). Post from the main thread.
class LabelMessageQueue final {
public:
    using Send = std::function<std::shared_ptr<VLDTO>()>;

    LabelMessageQueue() = default;
    // Sends what is still queued, then ends the thread.
    ~LabelMessageQueue();
    LabelMessageQueue(const LabelMessageQueue&) = delete;
    LabelMessageQueue& operator=(const LabelMessageQueue&) = delete;

    // Queues one exchange; `what` names it in the log.
    void post(std::string what, Send send);
    // Returns once every message posted so far has been sent (or has failed).
    void waitUntilIdle();

private:
    struct Job {
        std::string what;
        Send send;
    };
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};
