#pragma once
#include <atomic>
#include <functional>
#include <mutex>

// The user's request to stop a running job (the progress dialog's Cancel button): a flag that
// exchanges watch (QNHttpCancelScope) and a handler that the job sets for as long as it can be
// told to stop. request() may come from any thread; the handler then runs on that thread, once.
class CancelRequest final {
public:
    void request();
    bool requested() const { return m_flag.load(); }
    const std::atomic<bool>& flag() const { return m_flag; }

    // Runs `handler` on request, at once when the request came already; nullptr removes it.
    void setHandler(std::function<void()> handler);

private:
    std::atomic<bool> m_flag = false;
    std::mutex m_mutex;
    std::function<void()> m_handler;
};
