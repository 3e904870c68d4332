#pragma once
#include <atomic>

// Ties the calling thread's HTTP exchanges to a run's cancel flag: while the scope lives, every
// exchange that QNHttpTransfer performs on this thread (messages, storage requests, downloads)
// also ends within a second once the flag is set. Scopes nest; the innermost flag and the ones
// around it all count. The flag must outlive the scope. Thread-bound: make and end it on the
// thread that runs the exchanges.
class QNHttpCancelScope final {
public:
    explicit QNHttpCancelScope(const std::atomic<bool>& flag);
    ~QNHttpCancelScope();
    QNHttpCancelScope(const QNHttpCancelScope&) = delete;
    QNHttpCancelScope& operator=(const QNHttpCancelScope&) = delete;

    // Whether a flag of a scope of the calling thread is set.
    static bool cancelled();

private:
    const std::atomic<bool>& m_flag;
    const QNHttpCancelScope* m_outer = nullptr;
};
