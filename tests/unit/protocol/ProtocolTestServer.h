#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/TestBundle.h"
#include "tests/support/TestHttpServer.h"

// A stand-in web-library server for protocol tests: answers POST /Vellum/<API> with the text set
// for that API (or an empty 200 when none), records every request body, and can hold an answer
// back for a while. The library's settings point at it in debug mode (plain HTTP, staging host).
class ProtocolTestServer final {
public:
    ProtocolTestServer();

    void answer(const std::string& api, const std::string& body, int status = 200);
    void delay(int milliseconds) { m_delayMs = milliseconds; }
    std::vector<std::string> bodies(const std::string& api) const;
    int requestCount() const { return m_requests; }
    const TestBundle& bundle() const { return m_bundle; }
    int port() const { return m_server.port(); }

private:
    TestBundle m_bundle;
    mutable std::mutex m_mutex;
    std::map<std::string, std::pair<int, std::string>> m_answers;
    std::map<std::string, std::vector<std::string>> m_bodies;
    std::atomic<int> m_requests = 0;
    std::atomic<int> m_delayMs = 0;
    // Last, so that it stops (and its handlers end) before what they use goes.
    TestHttpServer m_server;
};
