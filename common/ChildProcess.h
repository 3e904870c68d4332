#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "common/UniqueFd.h"

// A program run as a child process, without a shell (posix_spawn): the one place the product and
// its tests start programs. Each standard stream of the child can be this process's own, /dev/null,
// a pipe to this process, or a file. A child still running when its object goes is killed and
// reaped, so no test leaves a server behind. Not thread-safe; one owner.
class ChildProcess final {
public:
    struct Stream {
        enum class Kind { Inherit, Null, Pipe, File, AppendFile };
        Kind kind = Kind::Inherit;
        std::string path; // File and AppendFile (created with mode 0600)

        static Stream inherit() { return {}; }
        static Stream null() { return {Kind::Null, {}}; }
        static Stream pipe() { return {Kind::Pipe, {}}; }
        static Stream file(std::string path) { return {Kind::File, std::move(path)}; }
        static Stream append(std::string path) { return {Kind::AppendFile, std::move(path)}; }
    };
    struct Options {
        Stream input = Stream::null();
        Stream output = Stream::inherit();
        Stream error = Stream::inherit();
        bool errorToOutput = false; // the child's standard error goes where its output goes
        bool searchPath = false; // argv[0] is looked up in PATH
        bool newSession = false; // the child leads a session of its own (setsid)
        std::optional<std::string> workingFolder;
        // "NAME=value" entries set for the child on top of this process's environment.
        std::vector<std::string> environment;
    };

    // Starts argv[0] with `argv`. Throws std::system_error when it cannot be started.
    ChildProcess(const std::vector<std::string>& argv, const Options& options);
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // This process's ends of the pipes (-1 for a stream that is not a pipe).
    int input() const { return m_input.get(); }
    int output() const { return m_output.get(); }
    int error() const { return m_error.get(); }
    void closeInput() { m_input.reset(); }
    // Lets the child go: it is neither killed nor waited for here; returns its process ID.
    pid_t release();

    // Writes `input` (then closes the child's input), reads its output and error to their end,
    // and waits. Returns the wait status. Only for pipes the options asked for.
    int communicate(const std::string& input, std::string* output, std::string* error);

    void signal(int number);
    // Waits for the child's end (EINTR-safe); returns its wait status (see waitpid).
    int wait();
    // The wait status once it has ended within `timeout`, nothing if it still runs.
    std::optional<int> waitFor(std::chrono::milliseconds timeout);
    // Asks it to end (SIGTERM), then kills it after `grace`; returns its wait status.
    int stop(std::chrono::milliseconds grace);

    // The exit code in a wait status, or -1 when the child did not exit normally.
    static int exitCode(int status);

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
    UniqueFd m_input;
    UniqueFd m_output;
    UniqueFd m_error;
};

// A program run to its end with its output and error collected.
struct ChildResult {
    int status = -1;
    std::string output;
    std::string error;
    int exitCode() const { return ChildProcess::exitCode(status); }
};
// Runs argv with `input` on its standard input and collects both outputs; throws as ChildProcess.
ChildResult RunChild(const std::vector<std::string>& argv, ChildProcess::Options options,
                     const std::string& input = {});
