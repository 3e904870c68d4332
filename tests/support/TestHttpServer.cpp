/*
 * Runs an httplib server on a background thread. start() binds, launches the listening loop and
 * returns once it runs; the destructor stops the loop before joining the thread.
 */
#include "tests/support/TestHttpServer.h"

#include <stdexcept>

TestHttpServer::TestHttpServer() : m_server(std::make_unique<httplib::Server>())
{ }

TestHttpServer::TestHttpServer(const std::string& certFile, const std::string& keyFile)
    : m_server(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())), m_tls(true)
{
    if (!m_server->is_valid())
        throw std::runtime_error("TLS server could not load its certificate");
}

TestHttpServer::~TestHttpServer()
{
    m_server->stop();
    // The thread is not joinable when start() was not called or found no port.
    if (m_thread.joinable())
        m_thread.join();
}

void TestHttpServer::start()
{
    // Binding on the caller's thread makes the port known, and a failure throw, before the loop
    // starts.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("no port to listen on");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string TestHttpServer::baseURL() const
{
    return (m_tls ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(m_port);
}
