// The store-download delegate: the body goes to the file piece by piece with progress; an
// error answer removes the file and raises with the status and address.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <httplib.h>
#include <sstream>

#include "common/QNException.h"
#include "common/QNRunLoop.h"
#include "common/QNURLConnect.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TestHttpServer.h"
#include "acquisition/VLURLConnectDelegate.h"
#include "tests/support/FileContents.h"

namespace {

class Positions final : public QNProgress::IControlImplBase {
public:
    void SetPos(std::int32_t position, bool) override { positions.push_back(position); }
    void SetMsg(const std::string& text, bool) override { last = text; }
    std::vector<std::int32_t> positions;
    std::string last;
};

// Runs the calling thread's run loop until the transfer ends (or a delegate call raises).
void wait(const std::shared_ptr<VLURLConnectDelegate>& delegate)
{
    auto loop = QNRunLoop::current();
    while (delegate->active())
        loop->runOnce();
}

} // namespace

TEST(VLURLConnectDelegate, WritesTheBodyAndReportsProgressOrRaisesOnAnError)
{
    TestHttpServer server;
    const std::string body(300000, 'q');
    server.server().Get("/content", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(body, "application/pdf");
    });
    server.server().Get("/gone", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("not here", "text/plain");
    });
    server.start();
    ScopedTempDir dir;

    Positions progress;
    auto delegate = std::make_shared<VLURLConnectDelegate>(&progress, dir.file("content.pdf"));
    QNURLConnect::getResponseASync2(server.baseURL() + "/content", {}, "GET", delegate);
    wait(delegate);
    EXPECT_TRUE(readFile(dir.file("content.pdf")) == body);
    EXPECT_TRUE(delegate->data().empty()) << "the body is not kept in memory";
    ASSERT_FALSE(progress.positions.empty());
    EXPECT_EQ(progress.positions.back(), 100);
    // One report per percentage at most, not one per piece: each waits for the GUI thread.
    EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end(), std::less_equal<>()))
        << "a percentage is reported once";
    EXPECT_NE(progress.last.find("(100%)"), std::string::npos) << progress.last;

    std::ofstream(dir.file("old.pdf")) << "left from before";
    auto failing = std::make_shared<VLURLConnectDelegate>(nullptr, dir.file("old.pdf"));
    QNURLConnect::getResponseASync2(server.baseURL() + "/gone", {}, "GET", failing);
    try {
        wait(failing);
        FAIL() << "no error";
    } catch (const QNException& error) {
        EXPECT_EQ(error.name(), QNExceptionName::kDesktop);
        EXPECT_EQ(error.userInfo().at("HTTP"), "404");
        EXPECT_EQ(error.userInfo().at("URL"), server.baseURL() + "/gone");
    }
    // The transfer's last events (the error page's body) still arrive and write nothing.
    for (int i = 0; i < 50 && failing->active(); ++i)
        QNRunLoop::current()->runOnce(std::chrono::milliseconds(20));
    EXPECT_FALSE(std::filesystem::exists(dir.file("old.pdf")));
}
