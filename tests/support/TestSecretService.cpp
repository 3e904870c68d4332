/*
 * Starts a D-Bus daemon, reads the address it prints, then starts a keyring daemon on that bus and
 * unlocks it through standard input. A std::system_error at either stage ends up as text in
 * m_failure instead of reaching the caller. The process's own DBUS_SESSION_BUS_ADDRESS changes
 * only after both stages have succeeded.
 */
#include "tests/support/TestSecretService.h"

#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <system_error>
#include <vector>

#include "common/WriteAll.h"

namespace {

// The first line the descriptor delivers within the time limit.
std::string readLine(int fd, int timeoutMs)
{
    std::string line;
    // A pipe may deliver the line in pieces, so they are gathered until a line break arrives. The
    // time limit applies to each wait; a timeout, an error or the end of the input gives an empty
    // string.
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

} // namespace

TestSecretService::TestSecretService()
{
    start();
}

TestSecretService::~TestSecretService()
{
    // The keyring goes first because it is a client of the bus. Either may be empty if start()
    // gave up early.
    for (auto* daemon : {&m_keyring, &m_bus}) {
        if (*daemon) {
            (*daemon)->stop(std::chrono::seconds(5));
        }
    }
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
    ChildProcess::Options options;
    options.searchPath = true;
    options.environment = {"HOME=" + m_home.path(), "XDG_DATA_HOME=" + m_home.file("data"),
                           "XDG_CONFIG_HOME=" + m_home.file("config"), "XDG_RUNTIME_DIR=" + runtime};
    options.error = ChildProcess::Stream::null();
    std::string busAddress;
    try {
        ChildProcess::Options bus = options;
        // --print-address=1 writes the address to descriptor 1, so standard output has to be a
        // pipe here.
        bus.output = ChildProcess::Stream::pipe();
        m_bus.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"}, bus);
        busAddress = readLine(m_bus->output(), 10000);
    } catch (const std::system_error&) { }
    if (busAddress.empty()) {
        m_failure = "dbus-daemon could not be started";
        return;
    }

    ChildProcess::Options keyring = options;
    // Without this the keyring daemon would not know of the private bus.
    keyring.environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress);
    keyring.input = ChildProcess::Stream::pipe();
    keyring.output = ChildProcess::Stream::null();
    bool sent = false;
    try {
        m_keyring.emplace(
            std::vector<std::string>{"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
            keyring);
        // The password of the test's own login keyring, which --unlock creates.
        sent = WriteAll(m_keyring->input(), "test-keyring-password");
        // The daemon reads the password up to the end of its input, so the pipe must be closed for
        // the unlocking to go on.
        m_keyring->closeInput();
    } catch (const std::system_error&) { }
    // sent is still false both when the daemon could not be started and when the password could
    // not be written.
    if (!sent) {
        m_failure = "gnome-keyring-daemon could not be started";
        return;
    }
    m_busAddress = busAddress;
    m_address = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", busAddress);
}
