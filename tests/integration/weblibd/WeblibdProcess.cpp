/*
 * Runs the weblibd program as a child process, either once for an admin command or as a server
 * that lives as long as the object. The server's constructor returns after the child has announced
 * its address on standard output, so a test can connect at once; stop() ends the child and
 * collects its exit code.
 */
#include "WeblibdProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace {
// The pointers lead into the strings of args, so args must outlive the result and stay unchanged
// until the spawn. The closing null pointer marks the end of the list.
std::vector<char*> argvOf(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return argv;
}
} // namespace

std::string WeblibdProcess::program()
{
    return WEBLIBD_PROGRAM;
}

int WeblibdProcess::admin(const std::string& dataDir, const std::vector<std::string>& args, const std::string& input)
{
    std::vector<std::string> all = {program(), "admin", "--data", dataDir};
    all.insert(all.end(), args.begin(), args.end());
    int in[2];
    if (::pipe(in) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    // Without this the child would hold a write end of its own input and would never see that
    // input end.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    auto argv = argvOf(all);
    // Returns an error number instead of setting errno, and does not search PATH, so program()
    // must give a path.
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    if (rc == 0 && !input.empty()) {
        (void)::write(in[1], input.data(), input.size());
    }
    ::close(in[1]);
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The child's exit code, or -1 if a signal ended it; -1 also stands for a command that could
    // not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

WeblibdProcess::WeblibdProcess(const std::vector<std::string>& serveArgs, const std::string& stderrPath)
{
    std::vector<std::string> all = {program(), "serve"};
    all.insert(all.end(), serveArgs.begin(), serveArgs.end());
    int out[2];
    if (::pipe(out) != 0) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    auto argv = argvOf(all);
    int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start " + all[0]);
    }
    std::string line;
    pollfd pfd{out[0], POLLIN, 0};
    // The line may arrive in pieces, so reading goes on until a newline. Each wait lasts at most
    // 30 seconds. A child that exits early closes the pipe, read returns 0 and the loop ends,
    // which works because the parent has closed its own write end.
    while (line.find('\n') == std::string::npos && ::poll(&pfd, 1, 30000) > 0) {
        char buffer[256];
        ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    const std::string prefix = "weblibd listening on ";
    if (line.rfind(prefix, 0) != 0) {
        throw std::runtime_error("weblibd said: " + line);
    }
    // Takes what lies between the prefix and the newline. The port follows the last colon, since
    // the scheme has a colon too: an address ending in ":8080" gives 8080.
    m_baseUrl = line.substr(prefix.size(), line.find('\n') - prefix.size());
    m_port = std::atoi(m_baseUrl.substr(m_baseUrl.rfind(':') + 1).c_str());
}

int WeblibdProcess::stop()
{
    if (m_pid <= 0) {
        return -1;
    }
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    // Marks the child as collected, so a later stop(), such as the destructor's, returns -1
    // without signalling a process ID that may have been reused.
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

WeblibdProcess::~WeblibdProcess()
{
    stop();
}
