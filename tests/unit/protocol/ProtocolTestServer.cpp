/*
 * Answers POST requests to /Vellum/ plus one word, using that word as the key for the canned
 * answer and for the list of recorded bodies. The handler and the test's calls to answer() and
 * bodies() share both maps under one mutex; the request count and the delay are atomics used
 * outside it.
 */
#include "tests/unit/protocol/ProtocolTestServer.h"

#include <chrono>
#include <thread>

#include "common/VellumConfigFile.h"

ProtocolTestServer::ProtocolTestServer()
{
    m_server.server().Post(R"(/Vellum/(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
        ++m_requests;
        const std::string api = request.matches[1];
        // Sleeping before the lock is taken keeps answer() and bodies() from waiting on a
        // held-back reply. Meanwhile the request is already counted, but its body is not yet
        // recorded.
        if (const int delay = m_delayMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        std::lock_guard lock(m_mutex);
        m_bodies[api].push_back(request.body);
        if (auto found = m_answers.find(api); found != m_answers.end()) {
            response.status = found->second.first;
            response.set_content(found->second.second, "text/xml");
        }
    });
    m_server.start();
    VellumConfigFile config;
    config.SetConfigInfo("debug_mode", "1");
    config.SetConfigInfo("staging_host", "127.0.0.1:" + std::to_string(m_server.port()));
}

void ProtocolTestServer::answer(const std::string& api, const std::string& body, int status)
{
    std::lock_guard lock(m_mutex);
    m_answers[api] = {status, body};
}

std::vector<std::string> ProtocolTestServer::bodies(const std::string& api) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_bodies.find(api);
    return found == m_bodies.end() ? std::vector<std::string>{} : found->second;
}
