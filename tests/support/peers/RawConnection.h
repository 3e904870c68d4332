#pragma once
#include <openssl/ssl.h>

#include <string>
#include <string_view>

// One TCP connection to a loopback server, driven byte by byte as a hostile client would: from a
// chosen source address (any of 127.0.0.0/8), in the clear or through TLS. Sends and reads block
// for at most the time-out given to them.
class RawConnection final {
public:
    // Throws std::runtime_error when it cannot connect.
    RawConnection(const std::string& sourceAddress, int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // A TLS handshake trusting the CA file; false when it fails.
    bool startTls(const std::string& caFile, int timeoutMs = 10000);
    // Sends every byte; false once the peer has closed or reset the connection.
    bool send(std::string_view bytes, int timeoutMs = 10000);
    // What arrives within the time-out, up to `max` bytes or the peer's close.
    std::string receive(int timeoutMs, std::size_t max = 65536);
    // Whether the peer closes (or resets) the connection within the time-out.
    bool closedWithin(int timeoutMs);

private:
    void setTimeout(int timeoutMs);

    int m_fd = -1;
    SSL_CTX* m_context = nullptr;
    SSL* m_tls = nullptr;
};
