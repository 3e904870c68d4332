#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/QNException.h"
#include "common/QNHttpCancelScope.h"
#include "common/QNHttpTransfer.h"
#include "common/QNURLConnect.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestHttpServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Answers /landing with what was posted and counts every request it sees.
void installLanding(TestHttpServer& server, std::atomic<int>& requests)
{
    server.server().set_pre_routing_handler([&requests](const httplib::Request&, httplib::Response&) {
        ++requests;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    auto landing = [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("landed:" + request.body, "text/plain");
    };
    server.server().Post("/landing", landing);
    server.server().Get("/landing", landing);
}

// Redirects /go with `status` to the address.
void installRedirect(TestHttpServer& server, const std::string& target, int status)
{
    auto redirect = [target, status](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(target, status);
    };
    server.server().Post("/go", redirect);
    server.server().Get("/go", redirect);
}

// Sends one byte every half second of an announced kilobyte, as a hostile peer might; counts
// the bytes of the download in `dripped`, when given.
void installDrip(TestHttpServer& server, std::atomic<int>* dripped = nullptr)
{
    server.server().Get("/drip", [dripped](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(1000, "application/pdf",
                                      [dripped](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (dripped)
                                              ++*dripped;
                                          std::this_thread::sleep_for(500ms);
                                          const char byte = offset == 0 ? '%' : 'x';
                                          return sink.is_writable() && sink.write(&byte, 1);
                                      });
    });
    server.server().Post("/drip", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/xml", [](size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(500ms);
            return sink.is_writable() && sink.write("<", 1);
        });
    });
}

} // namespace

class HttpRedirects : public ::testing::Test {
protected:
    void SetUp() override
    {
        QNHttpTransfer::SetCABundle(m_certificates.caFile());
        installLanding(m_otherHttps, m_otherRequests);
        installLanding(m_plain, m_plainRequests);
        m_otherHttps.start();
        m_plain.start();
    }
    void TearDown() override { QNHttpTransfer::SetCABundle(std::nullopt); }

    TestCertificates m_certificates;
    TestHttpServer m_otherHttps{m_certificates.certFile(), m_certificates.keyFile()};
    TestHttpServer m_plain;
    std::atomic<int> m_otherRequests{0};
    std::atomic<int> m_plainRequests{0};
};

// What each purpose follows from an https origin: a message stays on its origin; a download may
// change host but never drops to plain http.
TEST_F(HttpRedirects, PurposeDecidesWhereARedirectMayLead)
{
    struct Case {
        const char* name;
        QNURLRequest::Purpose purpose;
        std::string method;
        int status;
        std::string target; // "origin", "other https" or "plain http"
        bool followed;
    };
    const Case cases[] = {
        {"message 307 to plain http", QNURLRequest::Purpose::Message, "POST", 307, "plain http", false},
        {"message 308 to plain http", QNURLRequest::Purpose::Message, "POST", 308, "plain http", false},
        {"message 307 to another https host", QNURLRequest::Purpose::Message, "POST", 307, "other https", false},
        {"message 307 on its own origin", QNURLRequest::Purpose::Message, "POST", 307, "origin", true},
        {"download 302 to plain http", QNURLRequest::Purpose::Download, "GET", 302, "plain http", false},
        {"download 302 to another https host", QNURLRequest::Purpose::Download, "GET", 302, "other https", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string targetBase =
            c.target == "origin" ? std::string() : (c.target == "other https" ? m_otherHttps : m_plain).baseURL();
        TestHttpServer origin(m_certificates.certFile(), m_certificates.keyFile());
        installRedirect(origin, targetBase + "/landing", c.status);
        std::atomic<int> originRequests{0};
        installLanding(origin, originRequests);
        origin.start();
        m_plainRequests = 0;
        m_otherRequests = 0;

        QNURLRequest request(origin.baseURL() + "/go", c.method);
        request.setPurpose(c.purpose);
        request.setHTTPBody(c.method == "POST" ? "UserID=u&AccessCode=secret" : "");
        std::string body;
        QNHttpTransfer::Callbacks callbacks;
        callbacks.onData = [&body](const std::uint8_t* data, std::size_t size) {
            body.append(reinterpret_cast<const char*>(data), size);
            return true;
        };
        const auto result = QNHttpTransfer::perform(request, callbacks);
        if (c.followed) {
            EXPECT_EQ(result.errorCode, 0) << result.errorDescription;
            EXPECT_EQ(result.response.statusCode, 200);
            EXPECT_EQ(body.rfind("landed:", 0), 0u) << body;
        } else {
            EXPECT_TRUE(result.redirectRefused);
            EXPECT_NE(result.errorCode, 0);
            EXPECT_EQ(body, "") << "nothing of the redirect's target arrives";
        }
        EXPECT_EQ(m_plainRequests.load(), 0) << "nothing ever goes to the plain http listener";
        if (c.target == "other https") {
            EXPECT_EQ(m_otherRequests.load(), c.followed ? 1 : 0);
        }
    }
}

// The update check goes through QNURLConnect: a 307 to http raises a connection error and the
// account never travels in clear text.
TEST_F(HttpRedirects, FormPostIsNotRepostedInClearText)
{
    TestHttpServer origin(m_certificates.certFile(), m_certificates.keyFile());
    installRedirect(origin, m_plain.baseURL() + "/landing", 307);
    origin.start();
    try {
        QNURLConnect::getResponseSync3(origin.baseURL() + "/go", {{"LibraryID", "lib"}, {"AccessCode", "secret"}});
        FAIL() << "a refused redirect is no answer";
    } catch (const QNException& error) {
        EXPECT_EQ(error.name(), "QNURLConnectException");
        EXPECT_NE(error.reason().find("redirect"), std::string::npos) << error.reason();
    }
    EXPECT_EQ(m_plainRequests.load(), 0);
}

class HttpTimeLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        installDrip(m_server, &m_dripped);
        m_server.start();
    }
    std::atomic<int> m_dripped{0}; // bytes of /drip's download sent
    // Last, so that it stops (and its handlers end) before what they use goes.
    TestHttpServer m_server;
};

// A server dripping one byte every half second ends by the deadline or by the minimum rate,
// whichever the request sets shorter; before, it ran as long as the server kept dripping.
TEST_F(HttpTimeLimits, DrippingServerEndsByDeadlineOrMinimumRate)
{
    struct Case {
        const char* name;
        std::string method;
        std::optional<std::chrono::milliseconds> deadline;
        int stallSeconds;
    };
    const Case cases[] = {
        {"announced download, short deadline", "GET", 1500ms, 30},
        {"chunked message, short deadline", "POST", 1500ms, 30},
        {"announced download, rate too low", "GET", std::nullopt, 2},
        {"chunked message, rate too low", "POST", std::nullopt, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QNURLRequest request(m_server.baseURL() + "/drip", c.method);
        if (c.deadline)
            request.setDeadline(*c.deadline);
        request.setTimeoutSeconds(c.stallSeconds);
        const auto start = Clock::now();
        const auto result = QNHttpTransfer::perform(request, {});
        const double took = secondsSince(start);
        EXPECT_TRUE(result.timedOut) << result.errorDescription;
        EXPECT_EQ(result.errorCode, 28) << "time-out, as libcurl names it";
        EXPECT_LT(took, 10.0) << "the drip alone would take 500 s";
    }
}

// A cancel flag set from another thread, or a cancel scope's flag, ends a stalled exchange: it
// ends as cancelled, not by a time limit, and long before the drip would.
TEST_F(HttpTimeLimits, CancelEndsAStalledExchange)
{
    for (bool throughScope : {false, true}) {
        SCOPED_TRACE(throughScope ? "scope of the thread" : "flag of the exchange");
        std::atomic<bool> cancel{false};
        std::optional<QNHttpCancelScope> scope;
        if (throughScope)
            scope.emplace(cancel);
        const int before = m_dripped;
        std::thread canceller([&] {
            // Once the download is under way.
            for (int i = 0; i < 3000 && m_dripped == before; ++i)
                std::this_thread::sleep_for(10ms);
            cancel = true;
        });
        const auto result = QNHttpTransfer::perform(QNURLRequest(m_server.baseURL() + "/drip", "GET"), {},
                                                    throughScope ? nullptr : &cancel);
        canceller.join();
        EXPECT_GT(m_dripped, before) << "the download never started";
        EXPECT_TRUE(result.cancelled);
        EXPECT_FALSE(result.timedOut);
        EXPECT_NE(result.errorCode, 0);
        EXPECT_LT(m_dripped - before, 60) << "the exchange ran on after the cancel";
    }
}

// A transfer that keeps moving may run past the base deadline for as long as its size needs.
TEST_F(HttpTimeLimits, DeadlineGrowsWithTheAnnouncedSize)
{
    TestHttpServer server;
    server.server().Get("/file", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(64 * 1024, "application/octet-stream",
                                      [](size_t, size_t length, httplib::DataSink& sink) {
                                          std::this_thread::sleep_for(100ms);
                                          const std::string piece(std::min<size_t>(length, 4096), 'x');
                                          return sink.write(piece.data(), piece.size());
                                      });
    });
    server.start();
    const auto saved = QNHttpTransfer::limits();
    QNHttpTransfer::Limits limits = saved;
    limits.deadline = 300ms;
    limits.sizeRate = 16 * 1024; // 64 KB gives 4 s more
    limits.minimumRate = 1;
    QNHttpTransfer::SetLimits(limits);
    std::size_t received = 0;
    QNHttpTransfer::Callbacks callbacks;
    callbacks.onData = [&received](const std::uint8_t*, std::size_t size) {
        received += size;
        return true;
    };
    const auto result = QNHttpTransfer::perform(QNURLRequest(server.baseURL() + "/file", "GET"), callbacks);
    QNHttpTransfer::SetLimits(saved);
    EXPECT_EQ(result.errorCode, 0) << result.errorDescription;
    EXPECT_EQ(received, 64u * 1024u);
}
