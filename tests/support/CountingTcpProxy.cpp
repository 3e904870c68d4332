/*
 * Accepts connections on one thread and gives each its own relay thread, which connects to the
 * target and copies bytes both ways. All threads also poll the read end of a stop pipe that
 * carries no data: closing its write end wakes them together, and the destructor then joins them.
 */
#include "tests/support/CountingTcpProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Returns a connected socket that the caller must close, or -1 with nothing left open.
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Copies what is readable on `from` to `to`; false at the end of the stream or on an error.
bool forward(int from, int to)
{
    char buffer[64 * 1024];
    const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
    if (got <= 0)
        return false;
    // send may take only part of the buffer, so it is repeated until everything read has been
    // passed on. MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t wrote = ::send(to, buffer + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
        if (wrote <= 0)
            return false;
        sent += wrote;
    }
    return true;
}

} // namespace

CountingTcpProxy::CountingTcpProxy(int targetPort) : m_targetPort(targetPort)
{
    if (::pipe2(m_stopPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address asks for port 0, which lets the system choose; getsockname then
    // overwrites it with the port really bound.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 64) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the proxy cannot listen");
    m_port = ntohs(address.sin_port);
    // Started last, when the listener and the pipe it polls are ready.
    m_acceptor = std::thread([this] { acceptLoop(); });
}

CountingTcpProxy::~CountingTcpProxy()
{
    ::close(m_stopPipe[1]); // every poll below sees the pipe's end
    // Joined before the relays, because this thread appends to m_relays; afterwards the list can
    // be walked without the lock.
    m_acceptor.join();
    for (auto& relay : m_relays)
        relay.join();
    ::close(m_stopPipe[0]);
    ::close(m_listener);
}

void CountingTcpProxy::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || fds[1].revents)
            return;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Counted before the relay connects, so a connection counts even if the target cannot be
        // reached.
        ++m_accepted;
        std::lock_guard lock(m_mutex);
        m_relays.emplace_back([this, client] { relay(client); });
    }
}

void CountingTcpProxy::relay(int client)
{
    const int server = connectTo(m_targetPort);
    // If the target refused, the loop is skipped and the client is simply closed.
    while (server >= 0) {
        pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0 || fds[2].revents)
            break;
        // Any event counts, not just POLLIN: on a hang-up or an error, forward() meets it in recv
        // and returns false. The end of either direction closes both sockets.
        if (fds[0].revents && !forward(client, server))
            break;
        if (fds[1].revents && !forward(server, client))
            break;
    }
    if (server >= 0)
        ::close(server);
    ::close(client);
}
