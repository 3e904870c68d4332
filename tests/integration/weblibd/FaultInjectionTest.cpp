// Faults set per endpoint: a status, a delay, a dropped connection, an HTML error page.
#include <curl/curl.h>

#include <chrono>

#include "tools/weblibd/FaultInjector.h"
#include "tests/integration/weblibd/WebLibFixture.h"

namespace {
// Faults are written through the running server's database, so each test can set one between two
// requests without a restart.
class FaultInjectionTest : public WebLibFixture {
protected:
    CurlClient::Result send(const std::string& api) { return m_client.post(url("/Vellum/" + api), alice()); }
    void fault(const std::string& option) { weblibd::FaultInjector::setFromOption(server().database(), option); }
};

TEST_P(FaultInjectionTest, EachKindOfFault)
{
    // A status fault still gives well-formed XML with the endpoint's own root element; only the
    // status is replaced.
    fault("GetAwsInfo:status=50012");
    XmlDoc maintenance(send("GetAwsInfo").body);
    EXPECT_EQ(maintenance.rootName(), "GetAwsInfo");
    EXPECT_EQ(maintenance.one("/GetAwsInfo/Status"), "50012");

    fault("GetContents:html");
    CurlClient::Result page = send("GetContents");
    EXPECT_EQ(page.status, 503);
    EXPECT_FALSE(XmlDoc(page.body).ok()) << "an error page is no XML answer";

    fault("GetLabel:drop");
    CurlClient::Result dropped = send("GetLabel");
    // libcurl gives this code when the server closes the connection without sending a single byte.
    EXPECT_EQ(dropped.curlError, CURLE_GOT_NOTHING);
    EXPECT_TRUE(dropped.body.empty());

    // A delay only postpones the normal answer, so status 13000 still arrives. Only a lower bound
    // is checked, as a busy machine may take longer.
    fault("GetSales:delay=400");
    auto start = std::chrono::steady_clock::now();
    CurlClient::Result late = send("GetSales");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_EQ(XmlDoc(late.body).one("/GetSales/Status"), "13000");

    // Other endpoints are untouched, and clearing ends a fault.
    EXPECT_EQ(XmlDoc(send("SetLabel").body).one("/SetLabel/Status"), "14000");
    weblibd::FaultInjector::clear(server().database(), "GetLabel");
    EXPECT_EQ(XmlDoc(send("GetLabel").body).one("/GetLabel/Status"), "12000");
}

TEST_P(FaultInjectionTest, CountedFaultsEndAfterTheirRequests)
{
    // The last number is how many requests the fault lasts: the first two get 50099, the third the
    // normal 11000.
    fault("GetContents:status=50099:2");
    std::vector<std::string> statuses;
    for (int i = 0; i < 3; ++i) {
        statuses.push_back(XmlDoc(send("GetContents").body).one("/GetContents/Status"));
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{"50099", "50099", "11000"}));

    // The name "store" covers download paths. Once the single drop is used up, the same request
    // gets through and finds no such file.
    fault("store:drop:1");
    EXPECT_EQ(m_client.get(url("/store/contents/x/y.pdf")).curlError, CURLE_GOT_NOTHING);
    EXPECT_EQ(m_client.get(url("/store/contents/x/y.pdf")).status, 404);
}

TEST_P(FaultInjectionTest, MalformedFaultOptionsAreRejected)
{
    // In order: no kind, an empty status, a delay that is no number, an unknown kind, a count that
    // is no number, and a space in the endpoint.
    for (const char* option : {"GetLabel", "GetLabel:status=", "GetLabel:delay=soon", "GetLabel:explode",
                               "GetLabel:drop:many", "a b:drop"}) {
        EXPECT_THROW(fault(option), std::invalid_argument) << option;
    }
}
WEBLIBD_OVER_HTTP_AND_HTTPS(FaultInjectionTest);
} // namespace
