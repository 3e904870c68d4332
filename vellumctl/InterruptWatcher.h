#pragma once
#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

// Turns Ctrl-C (SIGINT) and SIGTERM into a clean cancel while it lives: the callback runs once,
// on a thread of its own, when one of them arrives; a second one ends the program at once. The
// previous handlers come back afterwards.
class InterruptWatcher final {
public:
    explicit InterruptWatcher(std::function<void()> onInterrupt);
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

    bool interrupted() const;

private:
    std::function<void()> m_onInterrupt;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
    struct sigaction m_previousInt { };
    struct sigaction m_previousTerm { };
};
