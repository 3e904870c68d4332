#include "platform/MainThreadDispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>

bool MainThreadDispatcher::isMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void MainThreadDispatcher::performAndWait(const std::function<void()>& work)
{
    if (isMainThread()) {
        work();
        return;
    }
    // The exception is carried back, so a failure on the main thread does not end the process
    // there but reaches the worker that asked, as if the work had run on its own thread.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}
