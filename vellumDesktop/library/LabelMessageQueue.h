#pragma once
#include <chrono>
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
// server may be slow or unreachable, which must never hold up the window. A label change is
// stored with registerd = 0 before its message is posted, so a message that does not reach the
// server loses nothing: the next offline flush sends the change again. Post from the main thread.
class LabelMessageQueue final {
public:
    using Send = std::function<std::shared_ptr<VLDTO>()>;

    // How long the destructor waits for messages still under way.
    static constexpr std::chrono::milliseconds kQuitWait{1000};

    LabelMessageQueue();
    // Gives the queued messages up to kQuitWait, then leaves: what is still unsent is dropped
    // (its changes wait in the database), a message under way ends on its own thread.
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
    // Shared with the thread, which may outlive the queue by one message.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Job> jobs;
        bool busy = false;
        bool stopping = false;
    };
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
