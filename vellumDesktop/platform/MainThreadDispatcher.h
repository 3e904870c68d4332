#pragma once
#include <functional>

// Runs work on the application's main thread and waits until it is done: the one way a worker
// thread reaches the windows. Safe to call from any thread; on the main thread (or before a
// QCoreApplication exists) the work runs at once. An exception the work raises is raised again
// in the caller. The main thread must never wait for a worker that is inside this call: the
// work would wait for the main thread and the main thread for the worker.
class MainThreadDispatcher final {
public:
    static void performAndWait(const std::function<void()>& work);
    static bool isMainThread();
};
