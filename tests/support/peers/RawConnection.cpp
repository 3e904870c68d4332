#include "tests/support/peers/RawConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

RawConnection::RawConnection(const std::string& sourceAddress, int port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, sourceAddress.c_str(), &source.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    // Binding before connecting fixes the address the server sees as its peer. The source port
    // stays 0, so the system picks a free one.
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        ::connect(m_fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        // The destructor does not run when a constructor throws, so the socket has to be closed
        // here.
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        throw std::runtime_error("cannot connect from " + sourceAddress + " to port " + std::to_string(port));
    }
}

RawConnection::~RawConnection()
{
    // SSL_free leaves a descriptor given by SSL_set_fd open, so the socket is closed separately,
    // last.
    if (m_tls) {
        SSL_free(m_tls);
    }
    if (m_context) {
        SSL_CTX_free(m_context);
    }
    ::close(m_fd);
}

void RawConnection::setTimeout(int timeoutMs)
{
    // 1500 ms becomes 1 s and 500000 µs. A value of 0 would mean no limit to the socket, not an
    // immediate return.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool RawConnection::startTls(const std::string& caFile, int timeoutMs)
{
    setTimeout(timeoutMs);
    m_context = SSL_CTX_new(TLS_client_method());
    if (!m_context || SSL_CTX_load_verify_locations(m_context, caFile.c_str(), nullptr) != 1) {
        // What was created so far stays in the members, and the destructor frees it.
        return false;
    }
    SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
    m_tls = SSL_new(m_context);
    SSL_set_fd(m_tls, m_fd);
    SSL_set_tlsext_host_name(m_tls, "localhost");
    return SSL_connect(m_tls) == 1;
}

bool RawConnection::send(std::string_view bytes, int timeoutMs)
{
    setTimeout(timeoutMs);
    while (!bytes.empty()) {
        // The cap of 1 MiB keeps the length within the int that SSL_write takes. The time-out
        // holds for each chunk, not for the whole send.
        const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
        const long sent = m_tls ? SSL_write(m_tls, bytes.data(), chunk)
                                : ::send(m_fd, bytes.data(), static_cast<std::size_t>(chunk), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::string RawConnection::receive(int timeoutMs, std::size_t max)
{
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    while (out.size() < max) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            break;
        }
        // Each read gets only the time still left, so a peer that sends byte by byte cannot
        // stretch the total.
        setTimeout(static_cast<int>(left));
        const long got = m_tls ? SSL_read(m_tls, buffer, sizeof buffer) : ::recv(m_fd, buffer, sizeof buffer, 0);
        // Close, error and time-out all end the loop alike; the caller gets what had arrived,
        // perhaps nothing.
        if (got <= 0) {
            break;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
}

bool RawConnection::closedWithin(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd pfd{m_fd, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) {
            // A time-out or an interrupted poll goes back to the deadline check, which decides.
            continue;
        }
        char buffer[4096];
        const long got = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // Zero is an orderly close and an error such as ECONNRESET counts as closed too; "nothing
        // there yet" and an interruption do not. Data still pending is drained pass by pass until
        // the close shows.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            return true;
        }
    }
}
