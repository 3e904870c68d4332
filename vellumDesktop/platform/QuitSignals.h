#pragma once
#include <QObject>
#include <QSocketNotifier>
#include <memory>

// SIGTERM and SIGINT become a quit request of the application, so that a session's log-out, a
// `kill` or Ctrl+C in the terminal end the program the way its Quit command does (the selected
// label kept, downloads stopped) instead of cutting it off. The handler only writes a byte to a
// socket pair; the event loop reads it and asks the application to quit. One per process.
class QuitSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    // The previous handlers come back.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

signals:
    // A termination signal arrived; QCoreApplication::quit() follows.
    void quitRequested(int signalNumber);

private:
    void readSignal();

    std::unique_ptr<QSocketNotifier> m_notifier;
};
