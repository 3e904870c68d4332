/*
 * Starts a program with posix_spawn, wires its standard streams, and collects its output and wait
 * status. The constructor records the stream set-up as file actions, spawns, and keeps the
 * parent's pipe ends; communicate() then feeds and drains those pipes before wait() reaps the
 * child. The stored status keeps signal(), wait() and waitFor() from using the process id again
 * after reaping. Unless released, a child still unreaped at destruction is killed and reaped.
 */
#include "common/ChildProcess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "common/WriteAll.h"

extern char** environ;

namespace {
[[noreturn]] void raise(int error, const std::string& what)
{
    throw std::system_error(error, std::generic_category(), what);
}

// Both ends are close-on-exec, so a child keeps only what is duplicated for it. With childReads
// the child gets fds[0], the read end, and the caller fds[1]; otherwise the reverse.
UniqueFd openPipe(UniqueFd& childEnd, bool childReads)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        raise(errno, "pipe");
    }
    childEnd.reset(childReads ? fds[0] : fds[1]);
    return UniqueFd(childReads ? fds[1] : fds[0]);
}

// The child's environment: this process's, with the given entries set over it.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // The name keeps its '=', so that a given "PATH=/x" replaces "PATH=/bin" but leaves
        // "PATHS=1" alone.
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& set : extra) {
            replaced = replaced || set.compare(0, name.size(), name) == 0;
        }
        if (!replaced) {
            merged.push_back(text);
        }
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

// The pointers lead into the strings, which must stay alive and unchanged until the spawn returns;
// the closing null marks the end of the array.
std::vector<char*> pointers(const std::vector<std::string>& strings)
{
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (const std::string& s : strings) {
        out.push_back(const_cast<char*>(s.c_str()));
    }
    out.push_back(nullptr);
    return out;
}

// While it lives, a write to a pipe whose reader has gone fails with EPIPE in this thread instead
// of ending the whole process with SIGPIPE.
class SigpipeBlock final {
public:
    SigpipeBlock()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE already pending was not caused here and must still be delivered, so the
        // destructor takes one only if none was pending now.
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    ~SigpipeBlock()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!m_wasPending && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none{0, 0};
            sigtimedwait(&m_pipe, nullptr, &none); // ours: take it before unblocking
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_old;
    bool m_wasPending = false;
};

class FileActions final {
public:
    FileActions() { posix_spawn_file_actions_init(&m_actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&m_actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &m_actions; }

    // Sets up descriptor `target` of the child; a pipe's child end goes into `pipeEnd`.
    UniqueFd stream(int target, const ChildProcess::Stream& stream, UniqueFd& pipeEnd)
    {
        using Kind = ChildProcess::Stream::Kind;
        const bool reads = target == 0;
        switch (stream.kind) {
        case Kind::Inherit:
            return {};
        case Kind::Null:
            posix_spawn_file_actions_addopen(&m_actions, target, "/dev/null", reads ? O_RDONLY : O_WRONLY, 0);
            return {};
        case Kind::File:
        case Kind::AppendFile: {
            const int flags = reads ? O_RDONLY : O_WRONLY | O_CREAT | (stream.kind == Kind::File ? O_TRUNC : O_APPEND);
            posix_spawn_file_actions_addopen(&m_actions, target, stream.path.c_str(), flags, 0600);
            return {};
        }
        case Kind::Pipe: {
            UniqueFd mine = openPipe(pipeEnd, reads);
            // The descriptors are close-on-exec; dup2 onto the target clears the flag there.
            posix_spawn_file_actions_adddup2(&m_actions, pipeEnd.get(), target);
            return mine;
        }
        }
        return {};
    }

private:
    posix_spawn_file_actions_t m_actions;
};
} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options)
{
    if (argv.empty()) {
        raise(EINVAL, "no program to start");
    }
    FileActions actions;
    // The child's pipe ends must stay open until the spawn has duplicated them, and close when the
    // constructor returns: a write end left open here would keep communicate() from ever seeing
    // the end of the output.
    UniqueFd childInput, childOutput, childError;
    m_input = actions.stream(0, options.input, childInput);
    m_output = actions.stream(1, options.output, childOutput);
    if (options.errorToOutput) {
        // File actions run in the order added, so descriptor 2 follows 1 to its new target;
        // m_error stays empty.
        posix_spawn_file_actions_adddup2(actions.get(), 1, 2);
    } else {
        m_error = actions.stream(2, options.error, childError);
    }
    if (options.workingFolder) {
        posix_spawn_file_actions_addchdir_np(actions.get(), options.workingFolder->c_str());
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.newSession) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    }
    const std::vector<std::string> environment = mergedEnvironment(options.environment);
    std::vector<char*> args = pointers(argv);
    std::vector<char*> env = pointers(environment);
    const int error = options.searchPath
                          ? ::posix_spawnp(&m_pid, args[0], actions.get(), &attributes, args.data(), env.data())
                          : ::posix_spawn(&m_pid, args[0], actions.get(), &attributes, args.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number instead of setting errno. Throwing here skips the
    // destructor, but the pipe ends already held close as members.
    if (error != 0) {
        m_pid = -1;
        raise(error, "cannot start " + argv[0]);
    }
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)),
      m_status(other.m_status),
      m_input(std::move(other.m_input)),
      m_output(std::move(other.m_output)),
      m_error(std::move(other.m_error))
{ }

ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, SIGKILL);
        wait();
    }
}

// Hands the child to the caller, who must reap it: with the id at -1 the destructor leaves it
// running. This side's pipe ends close.
pid_t ChildProcess::release()
{
    m_input.reset();
    m_output.reset();
    m_error.reset();
    return std::exchange(m_pid, -1);
}

int ChildProcess::exitCode(int status)
{
    // A child ended by a signal has no exit code and gives -1, as does the -1 stored after a
    // failed wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::signal(int number)
{
    // Once the child is reaped, its id may belong to another process.
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, number);
    }
}

int ChildProcess::wait()
{
    if (m_pid <= 0) {
        return m_status.value_or(-1); // released: not ours to wait for
    }
    if (!m_status) {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0) {
            if (errno != EINTR) {
                status = -1;
                break;
            }
        }
        m_status = status;
    }
    return *m_status;
}

// Looks at the child about every 10 ms and tests the deadline only after a look, so a zero timeout
// still checks once. With 25 ms and a child that keeps running, the look at about 30 ms gives
// nullopt.
std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (m_pid <= 0) {
        return m_status.value_or(-1);
    }
    while (!m_status) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_status = status;
        } else if (done < 0 && errno != EINTR) {
            m_status = -1;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return m_status;
}

int ChildProcess::stop(std::chrono::milliseconds grace)
{
    signal(SIGTERM);
    if (!waitFor(grace)) {
        // SIGKILL can't be caught or ignored, so a child that ignores SIGTERM doesn't hold up the
        // wait below.
        signal(SIGKILL);
    }
    return wait();
}

// Serves all pipes from one loop, since writing the whole input first could deadlock with a child
// blocked on a full output pipe. The loop ends when every pipe has closed, not when the child
// exits. With a null output or error the stream is still drained and its bytes dropped.
int ChildProcess::communicate(const std::string& input, std::string* output, std::string* error)
{
    std::size_t written = 0;
    if (m_input && input.empty()) {
        m_input.reset();
    }
    SigpipeBlock sigpipe;
    if (m_input) {
        // poll() promises room for one byte, not for the whole text.
        ::fcntl(m_input.get(), F_SETFL, ::fcntl(m_input.get(), F_GETFL) | O_NONBLOCK);
    }
    char block[16384];
    while (m_input || m_output || m_error) {
        pollfd fds[3];
        nfds_t count = 0;
        // Closed streams are left out, so a position in fds doesn't tell which stream it is; the
        // loop below matches by descriptor.
        const auto watch = [&](UniqueFd& fd, short events) {
            if (fd) {
                fds[count++] = {fd.get(), events, 0};
            }
        };
        watch(m_input, POLLOUT);
        watch(m_output, POLLIN);
        watch(m_error, POLLIN);
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            raise(errno, "poll");
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            if (fds[i].fd == m_input.get()) {
                const ssize_t n = ::write(m_input.get(), input.data() + written, input.size() - written);
                if (n > 0) {
                    written += static_cast<std::size_t>(n);
                }
                // EAGAIN and EINTR keep the pipe for another round: if 65536 of 100000 bytes went
                // out, the next write starts at byte 65536.
                if ((n < 0 && errno != EINTR && errno != EAGAIN) || written == input.size()) {
                    m_input.reset(); // done, or the child stopped reading
                }
                continue;
            }
            UniqueFd& from = fds[i].fd == m_output.get() ? m_output : m_error;
            std::string* into = &from == &m_output ? output : error;
            const ssize_t n = ::read(from.get(), block, sizeof block);
            if (n > 0) {
                if (into != nullptr) {
                    into->append(block, static_cast<std::size_t>(n));
                }
            } else if (n == 0 || errno != EINTR) {
                from.reset();
            }
        }
    }
    return wait();
}

// Empty input leaves the caller's choice of input stream, while output and error become pipes.
// With errorToOutput set, both texts arrive in result.output and result.error stays empty.
ChildResult RunChild(const std::vector<std::string>& argv, ChildProcess::Options options, const std::string& input)
{
    options.input = input.empty() ? options.input : ChildProcess::Stream::pipe();
    options.output = ChildProcess::Stream::pipe();
    options.error = ChildProcess::Stream::pipe();
    ChildProcess child(argv, options);
    ChildResult result;
    result.status = child.communicate(input, &result.output, &result.error);
    return result;
}
