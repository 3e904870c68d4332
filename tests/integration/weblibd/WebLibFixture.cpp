/*
 * Starts a fresh server for each test inside the test process, with two accounts made straight
 * through its database, and wraps the requests tests repeat. The server and the admin object share
 * one manual clock, so moving it moves time for both.
 */
#include "tests/integration/weblibd/WebLibFixture.h"

#include <csignal>
#include <memory>

#include "tools/weblibd/PurchaseRecord.h"
#include "tools/weblibd/StoreUrls.h"
#include "tests/support/TestCertificates.h"

namespace {
// One CA and server certificate for the whole test program.
const TestCertificates& sharedCa()
{
    // Created on the first HTTPS test and kept until the program ends, so the certificate files
    // outlast every server that uses them.
    static const TestCertificates ca;
    return ca;
}
} // namespace

void WebLibFixture::SetUp()
{
    // Writing to a connection the other side has closed would otherwise end the whole test
    // program, as the server runs in this process.
    std::signal(SIGPIPE, SIG_IGN);
    m_clock = std::make_shared<weblibd::ManualClock>(kStart);
    weblibd::WebLibServer::Options options;
    options.dataDir = m_dir.file("data");
    options.logRequests = false;
    if (GetParam()) {
        options.certPath = sharedCa().certFile();
        options.keyPath = sharedCa().keyFile();
        // The client must know the CA, or it would reject the server's certificate.
        m_client = CurlClient(sharedCa().caFile());
    }
    m_server = std::make_unique<weblibd::WebLibServer>(options, m_clock);
    m_server->start();
    // Needs the server to exist, since it works on that server's database.
    m_admin = std::make_unique<weblibd::StoreAdmin>(m_server->database(), *m_clock);
    m_admin->createAccount("alice", kAliceCode);
    m_admin->createAccount("bob", kBobCode);
}

void WebLibFixture::TearDown()
{
    m_server->stop();
}

XmlDoc WebLibFixture::post(const std::string& api, const std::string& body)
{
    // Refusals by the API also arrive with HTTP status 200; callers find them in the Status
    // element. The root element must bear the name of the call.
    CurlClient::Result result = m_client.post(url("/Vellum/" + api), body);
    EXPECT_EQ(result.curlError, 0) << api;
    EXPECT_EQ(result.status, 200) << api;
    XmlDoc doc(result.body);
    EXPECT_TRUE(doc.ok()) << result.body;
    EXPECT_EQ(doc.rootName(), api);
    return doc;
}

std::string WebLibFixture::alice(const std::string& library)
{
    return std::string("UserID=alice&AccessCode=") + kAliceCode + "&LibraryID=" + library;
}

std::string WebLibFixture::escape(const std::string& text)
{
    return weblibd::StoreUrls::pathSegment(text);
}

void WebLibFixture::sell(const std::string& userId, const std::string& downloadId, const std::string& contentsId)
{
    // Held until the function returns, so the record is written under the database lock.
    auto lock = m_server->database().lock();
    weblibd::PurchaseRecord::record(m_server->database(), downloadId, userId, contentsId, m_clock->now());
}
