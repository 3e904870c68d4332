/*
 * Turns the callbacks of a running operation into queued calls on the application's thread and one
 * stored outcome. Start and progress events go through post(), which queues them on the
 * application object and checks the receiver just before running them. The outcome is written
 * under m_mutex, and reset() must clear it before the delegate serves another operation.
 */
#include "download/MainThreadOperationDelegate.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "common/QNException.h"
#include "protocol/VLDTO.h"

MainThreadOperationDelegate::MainThreadOperationDelegate(QObject* receiver) : m_receiver(receiver)
{ }

void MainThreadOperationDelegate::post(std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // The receiver is looked at on the main thread only, where it is destroyed.
    QMetaObject::invokeMethod(
        app,
        [self = shared_from_this(), work = std::move(work)] {
            if (self->m_receiver)
                work();
        },
        Qt::QueuedConnection);
}

void MainThreadOperationDelegate::reset()
{
    std::lock_guard lock(m_mutex);
    m_finished = false;
    m_error.reset();
    m_expected = 0;
    m_lastStep = -1;
}

bool MainThreadOperationDelegate::finished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

std::optional<std::string> MainThreadOperationDelegate::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void MainThreadOperationDelegate::operationDidFinish(VLOperation&, const std::shared_ptr<VLDTO>&)
{
    std::optional<std::string> failure;
    try {
        if (afterFinish)
            afterFinish();
    } catch (const QNException& error) {
        failure = error.reason();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Locked only after afterFinish has returned, so that callback may itself call finished() or
    // error() without deadlocking on the mutex.
    std::lock_guard lock(m_mutex);
    m_finished = !failure;
    m_error = failure;
}

void MainThreadOperationDelegate::operationDidErrorCatch(VLOperation&, const std::shared_ptr<VLDTO>& answer)
{
    // A text "Not found" with status "404" becomes "Not found (404)"; without an answer the error
    // is set but empty, so test the optional, not its text.
    std::string text = answer ? answer->getStatusDescription().value_or("") : std::string();
    const std::string status = answer ? answer->getStatus().value_or("") : std::string();
    if (!status.empty()) {
        if (!text.empty())
            text += ' ';
        text.append("(").append(status).append(")");
    }
    std::lock_guard lock(m_mutex);
    m_error = text;
}

void MainThreadOperationDelegate::operationStartDownLoading(VLOperation&, double expected)
{
    m_expected = expected;
    m_lastStep = -1;
    // The plain pointer suffices because post() queues a shared_ptr to this object along with the
    // work.
    post([self = this, expected] {
        if (self->onStart)
            self->onStart(expected);
    });
}

void MainThreadOperationDelegate::operationDidReceiveData(VLOperation&, double received)
{
    const double expected = m_expected;
    // With 2000 bytes expected, 1010 and 1019 received both give step 50, so the second is
    // dropped.
    const long long step = expected > 0 ? static_cast<long long>(received / expected * 100)
                                        : static_cast<long long>(received / (256 * 1024));
    if (m_lastStep.exchange(step) == step)
        return;
    post([self = this, expected, received] {
        if (self->onProgress)
            self->onProgress(expected, received);
    });
}
