#pragma once
#include <QPointer>
#include <atomic>
#include <string>

class AppDelegate;

// The worker of a file-open run: registers a handed-over data file on a detached thread of its
// own, with the progress dialog, and hands the window updates back to the main thread, waiting
// each time. Has no state: a run keeps nothing in it.
class MainThread final {
public:
    // Starts threadMain on a new detached thread and returns at once.
    void DetachThreadMain(const std::string& fileName, AppDelegate* appDelegate);
    // The file-open run: register the file, then UpdateWindow with its label and
    // AutoSaveToWebLibrary on the main thread. Every error is shown, after which UpdateWindow
    // runs with no label and the auto-save question is skipped. A delegate gone in between is
    // left alone.
    void threadMain(const std::string& fileName, QPointer<AppDelegate> appDelegate);

    // Runs started and not yet ended, in this process.
    static int RunningCount() { return s_running.load(); }

private:
    static std::atomic<int> s_running;
};
