/*
 * Runs the URL helpers over real sockets and checks what callers get back: bytes, an exception or
 * a finished delegate. Tests that talk to a server build it first, install the shared handlers,
 * start it, and then form addresses from baseURL(). The echo handler returns the content type and
 * body it received, so one string comparison covers both the header and the encoding of a request.
 * Form encoding, header storage and the refused connection are checked without a server. The HTTPS
 * test changes a CA setting held outside the test and sets it back at the end.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/QNException.h"
#include "common/QNRunLoop.h"
#include "common/QNURLConnect.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestHttpServer.h"

namespace {

// Echoes the form body back, answers 404 on /missing and an HTML error page on /broken.
void installHandlers(httplib::Server& server)
{
    server.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.get_header_value("Content-Type") + "|" + request.body, "text/plain");
    });
    // Only the status is set and no body is given, so the error text checked later owes nothing to
    // the answer's content.
    server.Post("/missing", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    // 300 * 1024 is 307,200 bytes, far above the 1024-byte limit one test passes in.
    server.Get("/big", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(300 * 1024, 'x'), "application/octet-stream");
    });
    // Status 307 obliges the client to repeat the same method and body at the new address. A
    // switch to GET would find no handler, since /landing answers POST only.
    server.Post("/redirect",
                [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/landing", 307); });
    server.Post("/landing", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("landed:" + request.body, "text/plain");
    });
}

// Copies by range rather than through a C string, so a zero byte in an answer would not cut the
// text short.
std::string text(const QNBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(FormBody, KeysAsTheyAreValuesEncoded)
{
    // The space turns into + and the ampersand into %26, so "1&2" becomes "1%262". Left unescaped,
    // that ampersand would split the value into a further pair.
    EXPECT_EQ(QNURLConnect::createParam({{"a", "x y"}, {"b", "1&2"}}), "a=x+y&b=1%262");
    EXPECT_EQ(QNURLConnect::createParam({}), "");
    EXPECT_EQ(QNURLConnect::httpUrl("example.com/x"), "http://example.com/x");
    EXPECT_EQ(QNURLConnect::httpUrl("HTTP://example.com"), "HTTP://example.com");
    EXPECT_EQ(QNURLConnect::httpUrl("https://example.com"), "http://https://example.com") << "as the old helper did";
}

TEST(URLConnect, StatusRulesOverRealHttp)
{
    TestHttpServer server;
    installHandlers(server.server());
    server.start();

    EXPECT_EQ(text(QNURLConnect::getResponseSync3(server.baseURL() + "/echo", {{"a", "x y"}, {"b", "1&2"}})),
              "application/x-www-form-urlencoded|a=x+y&b=1%262");
    // The answer can only read "landed:k=v" if the form was sent a second time, to the redirect's
    // target.
    EXPECT_EQ(text(QNURLConnect::getResponseSync3(server.baseURL() + "/redirect", {{"k", "v"}})), "landed:k=v");

    try {
        QNURLConnect::getResponseSync3(server.baseURL() + "/missing", {});
        // FAIL() returns from the test function, so a call that does not throw also skips the
        // checks below.
        FAIL() << "expected an HTTP error";
    } catch (const QNException& error) {
        EXPECT_EQ(error.name(), "QNEXHttpException");
        EXPECT_EQ(error.code(), 404);
        EXPECT_EQ(error.reason(), "HTTP 404 (not found) : " + server.baseURL() + "/missing");
    }
    // No limit is passed here, and all 307,200 bytes arrive.
    EXPECT_EQ(QNURLConnect::getResponseSync3(server.baseURL() + "/big", {}, "GET").size(), 300u * 1024u);
    EXPECT_THROW(QNURLConnect::sendSynchronousRequest(QNURLRequest(server.baseURL() + "/big", "GET"), 1024),
                 QNException)
        << "an answer over the limit is refused, not held";
}

TEST(URLConnect, UnreachableHostIsAConnectionError)
{
    // A port nobody listens on: bind one, learn its number, close it.
    int port = 0;
    {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        // Value initialisation leaves sin_port at 0, which makes bind choose a free port.
        // getsockname then writes the chosen number back into the same structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        // The port is held in network byte order and has to be converted before it is printed into
        // the address.
        port = ntohs(address.sin_port);
        ::close(probe);
    }
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/x";
    try {
        QNURLConnect::getResponseSync3(address, {});
        FAIL() << "expected a connection error";
    } catch (const QNException& error) {
        EXPECT_EQ(error.name(), "QNURLConnectException");
        // No HTTP status was received, so the code is 0, unlike the 404 case where it carries the
        // status.
        EXPECT_EQ(error.code(), 0);
        // The wording before the separator is left open; only " : " and the address are required.
        EXPECT_NE(error.reason().find(" : " + address), std::string::npos) << error.reason();
    }
    EXPECT_THROW(QNURLConnect::getResponseSync3("file:///etc/passwd", {}), QNException) << "only http and https";
}

TEST(URLConnect, HttpsTrustsOnlyWhatItIsToldToTrust)
{
    TestCertificates certificates;
    // Given a certificate and a key, the server answers over HTTPS with the same handlers.
    TestHttpServer server(certificates.certFile(), certificates.keyFile());
    installHandlers(server.server());
    server.start();

    // Cleared first, so that a bundle set earlier in the process cannot decide the outcome of the
    // next check.
    QNHttpTransfer::SetCABundle(std::nullopt);
    EXPECT_THROW(QNURLConnect::getResponseSync3(server.baseURL() + "/echo", {}), QNException)
        << "an unknown CA is refused";
    QNHttpTransfer::SetCABundle(certificates.caFile());
    EXPECT_EQ(text(QNURLConnect::getResponseSync3(server.baseURL() + "/echo", {{"s", "1"}})),
              "application/x-www-form-urlencoded|s=1");
    // The certificate names localhost and 127.0.0.1, not other names of this machine.
    const std::string wrongName = "https://127.0.0.2:" + std::to_string(server.port()) + "/echo";
    // The CA bundle is still set at this point, so an unknown CA is not what makes this call fail.
    EXPECT_THROW(QNURLConnect::getResponseSync3(wrongName, {}), QNException);
    // The setting would otherwise stay in force for tests that run later in the same process.
    QNHttpTransfer::SetCABundle(std::nullopt);
}

TEST(URLConnect, AsynchronousTransferReportsOnTheStartingThreadsLoop)
{
    TestHttpServer server;
    installHandlers(server.server());
    server.start();

    auto delegate = std::make_shared<QNURLConnectDelegate>();
    QNURLConnect::getResponseASync2(server.baseURL() + "/echo", {{"q", "1"}}, "POST", delegate);
    // The delegate is already active when the starting call returns, which the loop below relies
    // on: an inactive one would end it at once.
    EXPECT_TRUE(delegate->active());
    while (delegate->active())
        QNRunLoop::current()->runOnce();
    // An ASSERT, because the next line dereferences the response.
    ASSERT_TRUE(delegate->response());
    EXPECT_EQ(delegate->response()->statusCode, 200);
    EXPECT_EQ(text(delegate->data()), "application/x-www-form-urlencoded|q=1");
    EXPECT_FALSE(delegate->error());

    // The synchronous variant needs no loop in the caller, and it reports a 404 by throwing
    // instead of through a delegate.
    EXPECT_EQ(text(QNURLConnect::getResponseSync2(server.baseURL() + "/echo", {{"w", "2"}})),
              "application/x-www-form-urlencoded|w=2");
    EXPECT_THROW(QNURLConnect::getResponseSync2(server.baseURL() + "/missing", {}), QNException);
}

TEST(URLRequestHeaders, ExactNamesReplaceAndAppend)
{
    QNURLRequest request("http://h/");
    request.setValueForHTTPHeaderFieldWithoutCapitalisation("a", "x-amz-meta");
    request.addValueForHTTPHeaderFieldWithoutCapitalisation("b", "x-amz-meta");
    // Differs from the name above only in case, so it starts an entry of its own and does not
    // extend "a,b".
    request.addValueForHTTPHeaderFieldWithoutCapitalisation("c", "X-Amz-Meta");
    // Added values are joined with a comma and no space.
    EXPECT_EQ(request.valueForHTTPHeaderFieldWithoutCapitalisation("x-amz-meta"), std::optional<std::string>("a,b"));
    EXPECT_EQ(request.valueForHTTPHeaderFieldWithoutCapitalisation("X-Amz-Meta"), std::optional<std::string>("c"));
    // Setting replaces the whole joined value: "a,b" becomes "z", not "z,b".
    request.setValueForHTTPHeaderFieldWithoutCapitalisation("z", "x-amz-meta");
    EXPECT_EQ(request.valueForHTTPHeaderFieldWithoutCapitalisation("x-amz-meta"), std::optional<std::string>("z"));
    EXPECT_EQ(request.valueForHTTPHeaderFieldWithoutCapitalisation("other"), std::nullopt);
}
