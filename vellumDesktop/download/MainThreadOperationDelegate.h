#pragma once
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "protocol/VLOperationDelegate.h"

// Receives a download operation's events on the operation's thread and hands the progress to
// the main thread without waiting: a worker never blocks on the main thread (which may itself be
// waiting for downloads to stop), and a receiver destroyed meanwhile simply gets nothing. The
// outcome (finished, or an error text) is kept for the receiver to read once the operation has
// ended. Create on the main thread with std::make_shared and keep it alive while an operation
// may call it.
class MainThreadOperationDelegate final : public VLOperationDelegate,
                                          public std::enable_shared_from_this<MainThreadOperationDelegate> {
public:
    explicit MainThreadOperationDelegate(QObject* receiver);

    // Set once, before the first operation. Run on the main thread while the receiver lives.
    std::function<void(double expected)> onStart;
    // Received bytes so far; handed over only when the percentage (or, for an unknown length,
    // another quarter megabyte) changed, so a fast download does not flood the event loop.
    std::function<void(double expected, double received)> onProgress;
    // Run on the operation's thread when the answer arrived; an exception it raises is kept as
    // the outcome's error.
    std::function<void()> afterFinish;

    // Forgets the last outcome; main thread, before the next operation starts.
    void reset();
    bool finished() const;
    std::optional<std::string> error() const;

    void operationDidFinish(VLOperation&, const std::shared_ptr<VLDTO>&) override;
    void operationDidErrorCatch(VLOperation&, const std::shared_ptr<VLDTO>& answer) override;
    void operationStartDownLoading(VLOperation&, double expected) override;
    void operationDidReceiveData(VLOperation&, double received) override;

private:
    void post(std::function<void()> work);

    QPointer<QObject> m_receiver;
    std::atomic<double> m_expected = 0;
    std::atomic<long long> m_lastStep = -1;
    mutable std::mutex m_mutex;
    bool m_finished = false;
    std::optional<std::string> m_error;
};
