// vellum-restart: started by the application after it has installed an update. Waits until the
// old process has ended, then replaces itself with the updated application (argument vector, no
// shell), so exactly one copy runs.
//
//   vellum-restart [--timeout SECONDS] PID PROGRAM [ARGUMENT...]
//
// Exit status: 2 for a bad command line, 1 when the process did not end in time (default 300 s),
// 127 when the program could not be started; otherwise whatever the program returns.
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool parseNumber(std::string_view text, long& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0;
}

// Whether the process has ended: gone, or a zombie its parent has not collected yet.
bool hasEnded(long pid)
{
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X');
}

// True when the process ended within the time-out.
bool waitForExit(long pid, long timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
#ifdef SYS_pidfd_open
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd < 0 && errno == ESRCH)
        return true;
    if (fd >= 0) {
        // The descriptor becomes readable when the process ends, zombie or not.
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd entry{fd, POLLIN, 0};
            const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
            if (ready > 0) {
                ::close(fd);
                return true;
            }
            if (ready < 0 && errno != EINTR)
                break;
        }
        ::close(fd);
        return hasEnded(pid);
    }
#endif
    while (!hasEnded(pid)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: vellum-restart [--timeout SECONDS] PID PROGRAM [ARGUMENT...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Nothing the old process held open (its sockets, its database files) lives on in the new one.
    ::close_range(3, ~0U, 0);
    std::vector<std::string_view> args(argv + 1, argv + argc);
    long timeout = 300;
    std::size_t next = 0;
    if (args.size() >= 2 && args[0] == "--timeout") {
        if (!parseNumber(args[1], timeout))
            return usage();
        next = 2;
    }
    long pid = 0;
    if (args.size() < next + 2 || !parseNumber(args[next], pid) || pid > 0x7fffffffL)
        return usage();
    if (!waitForExit(pid, timeout)) {
        std::fprintf(stderr, "vellum-restart: process %ld did not end within %ld seconds\n", pid, timeout);
        return 1;
    }
    char** program = argv + 1 + next + 1;
    ::execv(program[0], program);
    std::fprintf(stderr, "vellum-restart: cannot start %s: %s\n", program[0], std::strerror(errno));
    return 127;
}
