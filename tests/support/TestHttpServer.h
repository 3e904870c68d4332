#pragma once
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

// An HTTP or HTTPS server on 127.0.0.1 with a port chosen by the system, serving the handlers a
// test registers on server() before start(). Stops when the object goes.
class TestHttpServer final {
public:
    TestHttpServer(); // plain HTTP
    TestHttpServer(const std::string& certFile, const std::string& keyFile); // HTTPS
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    httplib::Server& server() { return *m_server; }
    void start();
    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" or "https://localhost:<port>"
    std::string baseURL() const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_tls = false;
};
