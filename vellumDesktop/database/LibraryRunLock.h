#pragma once
#include <functional>
#include <string>

// One synchronisation or registration at a time on a library, across every process that opens
// it (the window's runs and vellumctl's): an advisory lock (flock) on the file "run.lock" in the
// library's config folder, held for the life of the object and released by the system when the
// process ends, however it ends. Runs on one library wait for each other instead of merging
// over each other's changes. The lock is not re-entrant: a run takes it once.
class LibraryRunLock final {
public:
    // Takes the lock of the library at `configFolder` (the current library's when empty). When
    // another run holds it, calls `onWait` once, so the user learns why nothing moves, and waits
    // for it. Raises "QNOSErrorException" when the lock file cannot be made.
    explicit LibraryRunLock(const std::function<void()>& onWait = {}, const std::string& configFolder = {});
    ~LibraryRunLock();
    LibraryRunLock(const LibraryRunLock&) = delete;
    LibraryRunLock& operator=(const LibraryRunLock&) = delete;

    // The lock file of the library at `configFolder` (the current library's when empty).
    static std::string LockPath(const std::string& configFolder = {});

    // Also told, process-wide, when a run has to wait (a command line prints a line; the window
    // shows the progress message instead). Set it before runs start.
    static void SetWaitNotice(std::function<void()> notice);

    // The message key shown while a run waits for the lock.
    static constexpr const char* kWaitingMessageKey = "VLMsgWaitingForLibrary";

private:
    int m_fd = -1;
};
