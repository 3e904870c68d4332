#pragma once
#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 (port chosen by the system) in front of a server on 127.0.0.1:
// every connection accepted is opened afresh to the server and bytes are copied both ways
// unchanged (TLS passes through). Counts the connections a client opens, which a server
// library does not tell. Stops, closing every connection, when the object goes.
class CountingTcpProxy final {
public:
    explicit CountingTcpProxy(int targetPort);
    ~CountingTcpProxy();
    CountingTcpProxy(const CountingTcpProxy&) = delete;
    CountingTcpProxy& operator=(const CountingTcpProxy&) = delete;

    int port() const { return m_port; }
    // Connections accepted so far.
    std::size_t accepted() const { return m_accepted; }

private:
    void acceptLoop();
    void relay(int client);

    int m_targetPort;
    int m_listener = -1;
    int m_port = 0;
    int m_stopPipe[2] = {-1, -1};
    std::atomic<std::size_t> m_accepted = 0;
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_relays;
};
