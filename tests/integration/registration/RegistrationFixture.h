#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tools/weblibd/ContentsIdStamper.h"
#include "tools/weblibd/ServerClock.h"
#include "tools/weblibd/StoreAdmin.h"
#include "tests/support/TestBundle.h"
#include "tests/support/TestCertificates.h"
#include "tools/weblibd/WebLibServer.h"

// A library (temporary application folder with the real strings tables) whose account "u1" is
// known to a reference server running over HTTPS with a throw-away CA, which the library trusts
// through its "ca_bundle" setting. The store sells what the test stocks.
class RegistrationFixture : public ::testing::Test {
protected:
    static constexpr const char* kUser = "u1";
    static constexpr const char* kAccessCode = "secret-code-1";

    void SetUp() override;
    void TearDown() override;

    // Stocks a publication made from a small PDF (or from the given bytes) and returns its contents ID.
    std::string stock(const std::string& type, const std::string& title, const std::string& fileBytes = {},
                      std::vector<weblibd::StoreAdmin::Sale> sales = {});
    // A data file for this library in a "VL" temporary folder; returns its path.
    std::string purchase(const std::string& contentsId, const std::string& tag = {}, const std::string& libraryId = {},
                         const std::string& downloadId = {});
    std::string libraryId() const;
    std::string contentsFolder() const;
    std::string localized(const std::string& key) const;

    std::unique_ptr<TestBundle> m_bundle;
    TestCertificates m_certificates;
    std::unique_ptr<weblibd::WebLibServer> m_server;
    std::unique_ptr<weblibd::StoreAdmin> m_admin;
    std::shared_ptr<weblibd::ServerClock> m_clock;
    int m_stocked = 0;
};
