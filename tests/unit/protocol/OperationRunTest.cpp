/*
 * Runs the label operation against local servers in its two modes: connectionSynchronous returns
 * the answer to the caller, while start reports it through a delegate. The synchronous tests look
 * at the returned answer and at the address that is used. The asynchronous ones also follow four
 * state flags and the order in which they change. Since callbacks can arrive on another thread,
 * RecordingDelegate collects them under a lock, and the tests wait for an event or a flag before
 * checking anything that depends on it. The last test sets a cancel flag from outside in both
 * modes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>

#include "tests/unit/protocol/ProtocolTestServer.h"
#include "common/QNHttpTransfer.h"
#include "tests/support/TestCertificates.h"
#include "protocol/VLDTOGetLabel.h"
#include "protocol/VLOperationGetLabel.h"
#include "common/VellumConfigFile.h"

namespace {

// Turns each callback into a short word and keeps the answer that came with it. Both are written
// under one lock, so once waitForEvent has returned an event, the matching answer is in last as
// well.
class RecordingDelegate final : public VLOperationDelegate {
public:
    void operationDidFinish(VLOperation&, const std::shared_ptr<VLDTO>& dto) override { record("finish", dto); }
    void operationDidErrorCatch(VLOperation&, const std::shared_ptr<VLDTO>& dto) override { record("error", dto); }

    // Waits until an event arrived (or the time is up); returns the events so far.
    std::vector<std::string> waitForEvent(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_mutex);
        // The condition is checked before waiting too, so an event that came earlier is not
        // missed, and a spurious wake-up does not end the wait. When the time is up the list is
        // still empty, which the cancel test relies on.
        m_arrived.wait_for(lock, limit, [&] { return !events.empty(); });
        return events;
    }

    std::vector<std::string> events;
    std::shared_ptr<VLDTO> last;

private:
    void record(const char* what, const std::shared_ptr<VLDTO>& dto)
    {
        std::lock_guard lock(m_mutex);
        events.push_back(what);
        last = dto;
        m_arrived.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_arrived;
};

// The defaulted comparison lets a test check all four flags in one expectation, and the stream
// operator below makes a mismatch readable in the test output.
struct Flags {
    bool ready, executing, cancelled, finished;
    bool operator==(const Flags&) const = default;
};
// The flags are read one after the other and not as one snapshot. For an operation that is still
// running, wait for a settled state first.
Flags flagsOf(const VLOperation& operation)
{
    return {operation.isReady(), operation.isExecuting(), operation.isCancelled(), operation.isFinished()};
}
std::ostream& operator<<(std::ostream& out, const Flags& f)
{
    return out << "ready=" << f.ready << " executing=" << f.executing << " cancelled=" << f.cancelled
               << " finished=" << f.finished;
}

// Polls up to 1,000 times with pauses of 10 ms, so about 10 seconds. It returns silently when the
// condition never came true, so the caller has to check the result itself.
void waitUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 1000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

TEST(SynchronousRun, AnswersErrorPagesAndFailures)
{
    ProtocolTestServer server;
    server.answer("GetLabel", "<GetLabel><Status>12000</Status><Label><LabelID>a</LabelID></Label></GetLabel>");
    // This one operation is run three times below with different answers. That works because a
    // synchronous run does not change its flags.
    auto operation = std::make_shared<VLOperationGetLabel>("u1", "ac1", "lib", std::nullopt, nullptr, true);
    EXPECT_EQ(operation->request().url(), "http://127.0.0.1:" + std::to_string(server.port()) + "/Vellum/GetLabel");
    auto answer = std::dynamic_pointer_cast<VLDTOGetLabel>(operation->connectionSynchronous());
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->hasStatus("12000"));
    EXPECT_EQ(answer->getLabelList().size(), 1u);
    EXPECT_EQ(server.bodies("GetLabel").at(0), "UserID=u1&AccessCode=ac1&LibraryID=lib");
    EXPECT_EQ(flagsOf(*operation), (Flags{true, false, false, false})) << "a synchronous run leaves the flags alone";

    // The HTTP status 500 alone does not make a connection error. This page is well formed, so its
    // root element html even becomes the API name.
    server.answer("GetLabel", "<html><body>Internal error</body></html>", 500);
    auto page = operation->connectionSynchronous();
    EXPECT_FALSE(page->isConnectionError()) << "an error page with a body is parsed";
    EXPECT_EQ(page->getAPIName(), std::optional<std::string>("html"));
    EXPECT_FALSE(page->hasStatus("12000"));

    // An answer without a body counts as a connection error although the server replied with 200.
    // The code is 0 because the transfer itself did not fail.
    server.answer("GetLabel", "", 200);
    auto empty = operation->connectionSynchronous();
    EXPECT_TRUE(empty->isConnectionError());
    EXPECT_EQ(empty->getAPIName(), std::optional<std::string>("ConnectionError"));
    EXPECT_EQ(empty->getStatus(), std::optional<std::string>("code : 0"));

    VellumConfigFile().SetConfigInfo("staging_host", "127.0.0.1:1");
    // A new operation is built after the host was changed, and its request goes to the new
    // address.
    auto unreachable = std::make_shared<VLOperationGetLabel>("u1", "ac1", "lib", std::nullopt, nullptr, true);
    auto failed = unreachable->connectionSynchronous();
    EXPECT_TRUE(failed->isConnectionError());
    EXPECT_EQ(failed->getStatus(), std::optional<std::string>("code : 7")) << "could not connect";
}

TEST(SynchronousRun, StagingFlagSwitchesHostAndScheme)
{
    TestBundle bundle;
    VellumConfigFile config;
    config.SetConfigInfo("production_host", "prod.example:8443");
    config.SetConfigInfo("staging_host", "stage.example");
    // The flag selects the host and the scheme together, and a port in the configured host is
    // carried over into the address.
    EXPECT_EQ(VLOperationGetLabel("u", "a", "l", std::nullopt, nullptr, false).request().url(),
              "https://prod.example:8443/Vellum/GetLabel");
    EXPECT_EQ(VLOperationGetLabel("u", "a", "l", std::nullopt, nullptr, true).request().url(),
              "http://stage.example/Vellum/GetLabel");
    // The protocol name is returned in upper case, while the addresses above use the lower-case
    // scheme.
    EXPECT_EQ(VLOperation::getServerProtocol(true), "HTTP");
    EXPECT_EQ(VLOperation::getServerProtocol(false), "HTTPS");
}

TEST(AsynchronousRun, FlagsAndCallbacksInOrder)
{
    ProtocolTestServer server;
    server.answer("GetLabel", "<GetLabel><Status>12000</Status></GetLabel>");
    RecordingDelegate delegate;
    auto operation = std::make_shared<VLOperationGetLabel>("u1", "ac1", "lib", std::nullopt, &delegate, true);
    std::vector<std::string> changes;
    std::mutex changesMutex;
    // The observer gets only the name of the flag that changed, not its value. It has its own
    // mutex because it can be called from another thread than the test's, and it refers to local
    // variables that must outlive the run.
    operation->setStateObserver([&](VLOperation&, const char* key) {
        std::lock_guard lock(changesMutex);
        changes.push_back(key);
    });
    EXPECT_EQ(flagsOf(*operation), (Flags{true, false, false, false})) << "constructed";
    operation->start();
    EXPECT_EQ(delegate.waitForEvent(), std::vector<std::string>{"finish"});
    // The finish callback may arrive before the operation reports itself finished, so the event
    // alone is not enough to check the flags.
    waitUntil([&] { return operation->isFinished(); });
    EXPECT_EQ(flagsOf(*operation), (Flags{false, false, false, true}));
    EXPECT_TRUE(delegate.last->hasStatus("12000"));
    std::lock_guard lock(changesMutex);
    // Ready goes off, executing goes on and off again, then finished goes on. That is why
    // isExecuting appears twice.
    EXPECT_EQ(changes, (std::vector<std::string>{"isReady", "isExecuting", "isExecuting", "isFinished"}));
}

TEST(AsynchronousRun, ConnectionFailureIsReportedAndEndsCancelled)
{
    TestBundle bundle;
    VellumConfigFile config;
    config.SetConfigInfo("debug_mode", "1");
    config.SetConfigInfo("staging_host", "127.0.0.1:1");
    RecordingDelegate delegate;
    auto operation = std::make_shared<VLOperationGetLabel>("u1", "ac1", "lib", std::nullopt, &delegate, true);
    operation->start();
    EXPECT_EQ(delegate.waitForEvent(), std::vector<std::string>{"error"});
    waitUntil([&] { return operation->isFinished(); });
    // A failed run ends both cancelled and finished, so isCancelled does not prove that somebody
    // called cancel.
    EXPECT_EQ(flagsOf(*operation), (Flags{false, false, true, true}));
    EXPECT_EQ(delegate.last->getAPIName(), std::optional<std::string>("ConnectionError"));
    // The text carries a ConnectionError prefix here, while the synchronous run reports just "code
    // : 7".
    EXPECT_EQ(delegate.last->getStatus(), std::optional<std::string>("ConnectionError code : 7"));
    EXPECT_FALSE(delegate.last->getStatusDescription().value_or("").empty());
}

TEST(AsynchronousRun, CancelBeforeAndDuringTheRun)
{
    ProtocolTestServer server;
    server.answer("GetLabel", "<GetLabel><Status>12000</Status></GetLabel>");

    RecordingDelegate early;
    auto notStarted = std::make_shared<VLOperationGetLabel>("u1", "ac1", "lib", std::nullopt, &early, true);
    notStarted->cancel();
    // Cancelling before the start takes away readiness but does not set finished. Calling main
    // afterwards changes nothing.
    EXPECT_EQ(flagsOf(*notStarted), (Flags{false, false, true, false}));
    notStarted->main();
    EXPECT_EQ(flagsOf(*notStarted), (Flags{false, false, true, false}));
    EXPECT_EQ(server.requestCount(), 0) << "a cancelled operation sends nothing";

    server.delay(2000);
    RecordingDelegate late;
    auto running = std::make_shared<VLOperationGetLabel>("u1", "ac1", "lib", std::nullopt, &late, true);
    running->start();
    // Waits until the server has the request, so that the cancel hits a message under way and not
    // one still to be sent.
    waitUntil([&] { return server.requestCount() == 1; });
    ASSERT_TRUE(running->isExecuting());
    running->cancel();
    // Finished is set as soon as cancel returns, without waiting for the delayed answer.
    EXPECT_EQ(flagsOf(*running), (Flags{false, false, true, true}));
    // The wait of 2,500 ms is longer than the server's delay of 2,000 ms, so the moment the answer
    // was due lies within it.
    EXPECT_TRUE(late.waitForEvent(std::chrono::milliseconds(2500)).empty()) << "no callback after a cancel";
    EXPECT_EQ(flagsOf(*running), (Flags{false, false, true, true}));
}

// A 307 from the HTTPS web library to plain http is not followed: the account is posted once,
// over TLS, and the message ends as a failed exchange.
TEST(SynchronousRun, RedirectToPlainHttpIsNotFollowed)
{
    TestBundle bundle;
    TestCertificates certificates;
    TestHttpServer plain;
    std::atomic<int> plainRequests{0};
    // Catches a request to any path and would answer it with a normal success, so following the
    // redirect would show up both in the counter and in the answer. The counter is atomic because
    // the handler runs on a server thread.
    plain.server().set_pre_routing_handler([&](const httplib::Request&, httplib::Response& response) {
        ++plainRequests;
        response.set_content("<GetLabel><Status>12000</Status></GetLabel>", "text/xml");
        return httplib::Server::HandlerResponse::Handled;
    });
    plain.start();
    TestHttpServer secure(certificates.certFile(), certificates.keyFile());
    secure.server().Post("/Vellum/GetLabel", [&](const httplib::Request&, httplib::Response& response) {
        // A 307 asks the client to repeat the same method and body, so following it would post the
        // account again.
        response.set_redirect(plain.baseURL() + "/Vellum/GetLabel", 307);
    });
    secure.start();
    // The test certificate authority is registered so that the TLS connection can be set up and
    // the redirect is actually received.
    QNHttpTransfer::SetCABundle(certificates.caFile());
    VellumConfigFile().SetConfigInfo("production_host", "localhost:" + std::to_string(secure.port()));

    auto operation = std::make_shared<VLOperationGetLabel>("u1", "secret", "lib", std::nullopt, nullptr, false);
    auto answer = operation->connectionSynchronous();
    // The setting belongs to the whole process, so it is reset here for the tests that follow.
    QNHttpTransfer::SetCABundle(std::nullopt);
    EXPECT_TRUE(answer->isConnectionError());
    EXPECT_EQ(plainRequests.load(), 0) << "nothing reaches the plain http listener";
}

// The run's cancel flag, set from another thread while the server holds the message back, ends
// the message before the server answers, in both ways of running.
TEST(CancelFlag, EndsAHeldBackMessageBeforeTheServerAnswers)
{
    ProtocolTestServer server;
    server.answer("GetLabel", "<GetLabel><Status>12000</Status></GetLabel>");
    server.delay(4000);
    for (bool asynchronous : {false, true}) {
        SCOPED_TRACE(asynchronous ? "asynchronous" : "synchronous");
        // The operation is given only a pointer to this flag, so the flag must outlive the run.
        // Each pass gets a new one that starts as false.
        std::atomic<bool> cancel{false};
        RecordingDelegate delegate;
        auto operation = std::make_shared<VLOperationGetLabel>("u1", "ac1", "lib", std::nullopt, &delegate, true);
        operation->setCancelFlag(&cancel);
        const int before = server.requestCount();
        const std::size_t answered = server.bodies("GetLabel").size(); // recorded once the hold is over
        // A separate thread is needed because the synchronous run blocks this one. It sets the
        // flag only after the request has arrived, so the message is ended while the server holds
        // it.
        std::thread canceller([&] {
            waitUntil([&] { return server.requestCount() > before; });
            cancel = true;
        });
        std::shared_ptr<VLDTO> answer;
        if (asynchronous) {
            operation->start();
            // Ending the run through the flag is reported as an error, whereas cancel leads to no
            // callback at all.
            EXPECT_EQ(delegate.waitForEvent(), std::vector<std::string>{"error"});
            answer = delegate.last;
        } else {
            answer = operation->connectionSynchronous();
        }
        EXPECT_EQ(server.bodies("GetLabel").size(), answered) << "ended only when the server answered";
        // The thread refers to variables of this pass and must be joined before they go out of
        // scope.
        canceller.join();
        EXPECT_TRUE(answer->isConnectionError());
    }
}
