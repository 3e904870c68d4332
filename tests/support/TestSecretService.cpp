#include "TestSecretService.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The current environment with some variables replaced.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& overrides)
{
    std::vector<std::string> out;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        bool replaced = false;
        for (const auto& [name, value] : overrides)
            replaced = replaced || text.rfind(name + "=", 0) == 0;
        if (!replaced)
            out.push_back(text);
    }
    for (const auto& [name, value] : overrides)
        out.push_back(name + "=" + value);
    return out;
}

// Starts the program with standard input and output on the given descriptors (-1: /dev/null).
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int in, int out)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0)
        posix_spawn_file_actions_adddup2(&actions, in, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const auto& entry : environment)
        env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// The first line the descriptor delivers within the time limit.
std::string readLine(int fd, int timeoutMs)
{
    std::string line;
    while (line.find('\n') == std::string::npos) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) <= 0)
            return {};
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return {};
        line.append(buffer, static_cast<std::size_t>(n));
    }
    return line.substr(0, line.find('\n'));
}

void stop(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

} // namespace

TestSecretService::TestSecretService()
{
    start();
}

TestSecretService::~TestSecretService()
{
    stop(m_keyring);
    stop(m_bus);
}

TestSecretService& TestSecretService::Shared()
{
    static TestSecretService service;
    return service;
}

void TestSecretService::start()
{
    const std::string runtime = m_home.file("run");
    ::mkdir(runtime.c_str(), 0700);
    const auto environment = environmentWith({{"HOME", m_home.path()},
                                              {"XDG_DATA_HOME", m_home.file("data")},
                                              {"XDG_CONFIG_HOME", m_home.file("config")},
                                              {"XDG_RUNTIME_DIR", runtime}});
    int address[2];
    if (::pipe2(address, O_CLOEXEC) != 0) {
        m_failure = "no pipe";
        return;
    }
    m_bus = spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, environment, -1, address[1]);
    ::close(address[1]);
    const std::string busAddress = m_bus > 0 ? readLine(address[0], 10000) : std::string();
    ::close(address[0]);
    if (busAddress.empty()) {
        m_failure = "dbus-daemon could not be started";
        return;
    }

    auto keyringEnvironment = environment;
    keyringEnvironment.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress);
    int password[2];
    if (::pipe2(password, O_CLOEXEC) != 0) {
        m_failure = "no pipe";
        return;
    }
    m_keyring = spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                      keyringEnvironment, password[0], -1);
    ::close(password[0]);
    // The password of the test's own login keyring, which --unlock creates.
    const char* secret = "test-keyring-password";
    const bool sent = ::write(password[1], secret, std::strlen(secret)) == static_cast<ssize_t>(std::strlen(secret));
    ::close(password[1]);
    if (m_keyring <= 0 || !sent) {
        m_failure = "gnome-keyring-daemon could not be started";
        return;
    }
    m_busAddress = busAddress;
    m_address = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", busAddress);
}
