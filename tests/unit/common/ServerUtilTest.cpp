/*
 * Checks how the server address is put together from the settings, how a response becomes an error
 * text, and how the update check talks to a server. The update tests run a local HTTP server and
 * point license_host at its port, so GetVersion makes a real request and parses a real answer.
 * Their handler has to be in place, and the settings stored, before GetVersion is called.
 */
#include <gtest/gtest.h>

#include "common/QNException.h"
#include "common/QNUtilCodec.h"
#include "tests/support/TestBundle.h"
#include "tests/support/TestHttpServer.h"
#include "common/VellumConfigFile.h"
#include "common/VellumServerUtil.h"

TEST(ServerAddress, SchemeHostAndPortFromTheSettings)
{
    TestBundle bundle;
    VellumConfigFile config;
    EXPECT_EQ(VellumServerUtil::GetServerAddress(config), "https://weblib.vellum.example:443");
    config.SetConfigInfo("debug_mode", "1");
    EXPECT_EQ(VellumServerUtil::GetServerAddress(config), "http://staging.weblib.vellum.example:80");
    config.SetConfigInfo("license_host", "127.0.0.1:8080");
    EXPECT_EQ(VellumServerUtil::GetServerAddress(config), "http://127.0.0.1:8080") << "a host with its own port";
    config.SetConfigInfo("license_host", "localhost");
    config.SetConfigInfo("license_port", "9000");
    // This overload is given no config object and still returns the host and port just set, so it
    // reads the stored settings itself.
    EXPECT_EQ(VellumServerUtil::GetServerAddress(true, ""), "http://localhost:9000");
}

TEST(ServerAddress, ResponseDescriptions)
{
    TestBundle bundle;
    bundle.addStrings({{"VLErrS3InvalidParam", "Storage refused the request."}});
    auto dict = [](const char* status, const char* description) {
        QNXmlDict d;
        d["Status"].value = std::string(status);
        d["StatusDescription"].value = std::string(description);
        return d;
    };
    // The server's own text is kept for 12001. For 20010 the program's string replaces "bad", and
    // for 20099 the text "internal" is dropped so that only the code remains. An empty response
    // still gives "()".
    EXPECT_EQ(VellumServerUtil::GetResponseDescription(dict("12001", "no such user")), "no such user(12001)");
    EXPECT_EQ(VellumServerUtil::GetResponseDescription(dict("20010", "bad")), "Storage refused the request.(20010)");
    EXPECT_EQ(VellumServerUtil::GetResponseDescription(dict("20099", "internal")), "(20099)");
    EXPECT_EQ(VellumServerUtil::GetResponseDescription({}), "()");
}

TEST(UpdateCheck, SendsThisPlatformsValuesAndReadsTheAnswer)
{
    TestBundle bundle;
    TestHttpServer server;
    // The handler overwrites this on each request, so the checks for one call must come before the
    // next call.
    std::string received;
    server.server().Post("/Vellum/GetVersion", [&](const httplib::Request& request, httplib::Response& response) {
        received = request.body;
        response.set_content("<GetVersion><Status>40000</Status><Version>0.91.0</Version></GetVersion>", "text/xml");
    });
    server.start();
    VellumConfigFile config;
    config.SetConfigInfo("debug_mode", "1");
    config.SetConfigInfo("license_host", "127.0.0.1:" + std::to_string(server.port()));

    const QNXmlDict answer = VellumServerUtil::GetVersion("0123abcd", "", true);
    EXPECT_EQ(QNXmlString(answer, "Status"), "40000");
    EXPECT_EQ(QNXmlString(answer, "Version"), "0.91.0");
    // rfind with position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(received.rfind("Program=VellumLibraryLinux&OS=LINUX&OSVersion=", 0), 0u) << received;
    EXPECT_NE(received.find("-intel&Version=0.90.0&LibraryID=0123abcd"), std::string::npos) << received;

    VellumServerUtil::GetVersion("", "Beta", true);
    EXPECT_EQ(received.rfind("Program=VellumLibraryLinuxBeta&", 0), 0u) << received;
    EXPECT_EQ(received.find("LibraryID"), std::string::npos) << "no library ID, no parameter";
}

TEST(UpdateCheck, AnAnswerThatDeclaresEntitiesRaisesTheXmlException)
{
    TestBundle bundle;
    TestHttpServer server;
    // The answer is only about 61 KB, but expanding 2000 references to a 50 KB entity would give
    // about 100 MB of text.
    std::string answer = "<?xml version=\"1.0\"?><!DOCTYPE GetVersion [<!ENTITY big \"" + std::string(50 * 1024, 'x') +
                         "\">]><GetVersion><Status>40000</Status><Version>";
    for (int i = 0; i < 2000; ++i)
        answer += "&big;";
    answer += "</Version></GetVersion>";
    server.server().Post("/Vellum/GetVersion", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(answer, "text/xml");
    });
    server.start();
    VellumConfigFile config;
    config.SetConfigInfo("debug_mode", "1");
    config.SetConfigInfo("license_host", "127.0.0.1:" + std::to_string(server.port()));
    // Catching by hand allows the name and code to be checked; ADD_FAILURE covers a call that
    // returns normally.
    try {
        VellumServerUtil::GetVersion("0123abcd", "", true);
        ADD_FAILURE() << "the answer was read";
    } catch (const QNException& error) {
        EXPECT_EQ(error.name(), "QNEXXmlException");
        EXPECT_EQ(error.code(), 0);
    }
}
