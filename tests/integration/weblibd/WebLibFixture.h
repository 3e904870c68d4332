#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/integration/weblibd/CurlClient.h"
#include "tests/support/ScopedTempDir.h"
#include "tools/weblibd/ServerClock.h"
#include "tools/weblibd/StoreAdmin.h"
#include "tools/weblibd/WebLibServer.h"
#include "tests/integration/weblibd/XmlDoc.h"

// A server on 127.0.0.1 with a port the system chooses, a fresh data folder and a clock the test
// moves; two accounts, alice and bob. Requests go through libcurl. The parameter selects HTTPS
// with a throw-away CA (made once per test program) instead of plain HTTP.
class WebLibFixture : public ::testing::TestWithParam<bool> {
protected:
    static constexpr std::int64_t kStart = 1767225600; // 2026-01-01 00:00:00 UTC
    static constexpr const char* kAliceCode = "alice-code-1";
    static constexpr const char* kBobCode = "bob-code-22";

    void SetUp() override;
    void TearDown() override;

    // POSTs the form body to /Vellum/<api> and parses the answer.
    XmlDoc post(const std::string& api, const std::string& body);
    std::string url(const std::string& path) const { return m_server->baseUrl() + path; }
    // "UserID=alice&AccessCode=...&LibraryID=<library>"
    static std::string alice(const std::string& library = "libA");
    // As the client escapes free texts: everything but unreserved characters, as UTF-8 "%XX".
    static std::string escape(const std::string& text);
    // Records that the store sold the content to the account under the download ID, as a
    // purchase does, without a publication or a data file.
    void sell(const std::string& userId, const std::string& downloadId, const std::string& contentsId);
    weblibd::StoreAdmin& admin() { return *m_admin; }
    weblibd::WebLibServer& server() { return *m_server; }

    ScopedTempDir m_dir;
    std::shared_ptr<weblibd::ManualClock> m_clock;
    std::unique_ptr<weblibd::WebLibServer> m_server;
    std::unique_ptr<weblibd::StoreAdmin> m_admin;
    CurlClient m_client;
};

// Runs every case of a suite over HTTP and over HTTPS.
#define WEBLIBD_OVER_HTTP_AND_HTTPS(Suite)                                                                             \
    INSTANTIATE_TEST_SUITE_P(Over, Suite, ::testing::Values(false, true),                                              \
                             [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Https" : "Http"; })
