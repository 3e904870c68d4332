#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

// Starts the restart helper (VellumResource/vellum-restart of an application folder), which
// waits until a process has ended and then starts a program. Safe from any thread.
class RestartHelper final {
public:
    // The helper's path in the application folder.
    static std::string HelperPath(const std::string& appPath);

    // Starts the helper in a session of its own, without waiting for it, to start `command`
    // (program path and arguments, no shell) once the process `waitFor` has ended. Returns the
    // helper's process ID. Raises "VellumDesktopException" when it cannot be started.
    static pid_t Start(const std::string& appPath, pid_t waitFor, const std::vector<std::string>& command);

    static constexpr const char* kHelperName = "vellum-restart";
};
