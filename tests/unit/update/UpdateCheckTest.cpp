/*
 * Tests update checking in three layers: claiming a check in a config database, turning a server
 * answer into an offer, and the whole run that joins the two. The first layer works on a database
 * file in a temporary folder with a fixed clock. The others talk to a loopback HTTP server that
 * returns canned XML. They share state through settings and the default config database, so a
 * TestBundle is built before the VersionServer, whose constructor writes settings.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "common/QNUtilDate.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TestBundle.h"
#include "tests/support/TestHttpServer.h"
#include "update/UpdateChecker.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Config.h"

namespace {

constexpr const char* kFormat = "%Y-%m-%d %H:%M:%S";

// Reads the stored check time straight from the table, so the tests do not rely on UpdateChecker
// to report its own write. A missing row and a row without a value both come back as nullopt.
std::optional<std::string> lastCheck(const std::string& path)
{
    VellumDB_Config table(path);
    table.OpenContents_DB();
    const auto row = table.SelectDataFromName("lvcd");
    return row ? row->value : std::nullopt;
}

void setLastCheck(const std::string& path, const std::string& value)
{
    VellumDB_Config table(path);
    table.OpenContents_DB();
    // The database file is new in its temporary folder, so the table has to exist before the
    // insert.
    table.CreateTable();
    table.InsertData({"lvcd", value});
}

// A web-library server answering GetVersion with a fixed body, counting the requests.
struct VersionServer {
    TestHttpServer http;
    std::string answer;
    // Atomic because the handler counts on a server thread while the test reads on its own.
    std::atomic<int> requests{0};

    VersionServer()
    {
        // The body is read at each request, so a test can change answer between calls. Counting
        // comes before the reply is sent, so the count is up to date once the client has its
        // answer.
        http.server().Post("/Vellum/GetVersion", [this](const httplib::Request&, httplib::Response& response) {
            ++requests;
            response.set_content(answer, "text/xml");
        });
        http.start();
        // The settings are written after start() because they contain the port the server got.
        VellumConfigFile config;
        config.SetConfigInfo("debug_mode", "1");
        config.SetConfigInfo("license_host", "127.0.0.1:" + std::to_string(http.port()));
    }
};

constexpr const char* kDownloadURL = "https://127.0.0.1:1/update.zip";

// Builds a complete answer. The parts are inserted unescaped, and extra must be whole elements
// because it lands directly inside GetVersion.
std::string versionAnswer(const std::string& status, const std::string& version, const std::string& extra = {},
                          const std::string& download = kDownloadURL)
{
    return "<GetVersion><Status>" + status + "</Status><Version>" + version +
           "</Version><ReferURL>http://example.invalid/news</ReferURL>"
           "<DownloadURL>" +
           download + "</DownloadURL>" + extra + "</GetVersion>";
}

} // namespace

TEST(UpdateCheckInterval, ChecksOnlyWhenTheIntervalHasPassed)
{
    const QNDate now = QNUtil::parseUTC("2026-12-15 12:00:00", kFormat).value();
    struct Case {
        const char* name;
        std::optional<std::string> stored; // lvcd before the check
        std::int64_t interval;
        bool due;
    };
    // The elapsed time must be strictly greater than the interval: exactly 86400 seconds is not
    // yet due, while 120 seconds against 60 is. A stored time one day ahead gives a negative
    // elapsed time and is not due either. Text that does not parse as a time counts as never
    // checked, so a damaged value cannot block checks for good.
    const Case cases[] = {
        {"never checked", std::nullopt, 86400, true},
        {"one hour ago, default interval", "2026-12-15 11:00:00", 86400, false},
        {"exactly one interval ago", "2026-12-14 12:00:00", 86400, false},
        {"two days ago", "2026-12-13 12:00:00", 86400, true},
        {"two minutes ago, one-minute interval", "2026-12-15 11:58:00", 60, true},
        {"in the future (clock turned back)", "2026-12-16 12:00:00", 86400, false},
        {"unreadable", "yesterday", 86400, true},
        {"empty", "", 86400, true},
    };
    for (const auto& c : cases) {
        // A new database for each case, otherwise the time claimed by one case would decide the
        // next.
        ScopedTempDir dir;
        const std::string db = dir.file("config");
        if (c.stored)
            setLastCheck(db, *c.stored);
        // The claim both answers and writes. A due check stores now, and a refused one leaves the
        // old value, so repeated refusals do not push the next check further away.
        EXPECT_EQ(UpdateChecker::ClaimCheck(db, c.interval, now), c.due) << c.name;
        // When due, the time is recorded before the server is asked.
        EXPECT_EQ(lastCheck(db), c.due ? std::optional<std::string>("2026-12-15 12:00:00") : c.stored) << c.name;
    }
}

TEST(UpdateCheckInterval, IntervalSetting)
{
    TestBundle bundle;
    VellumConfigFile config;
    // One day is the fallback both for a missing setting and, below, for one that is not a number.
    EXPECT_EQ(UpdateChecker::IntervalSetting(config), 86400);
    config.SetConfigInfo("update_interval", "3600");
    EXPECT_EQ(UpdateChecker::IntervalSetting(config), 3600);
    config.SetConfigInfo("update_interval", "soon");
    EXPECT_EQ(UpdateChecker::IntervalSetting(config), 86400);
}

TEST(UpdateCheckOffer, OffersOnlyWhatIsNewerOrForced)
{
    TestBundle bundle;
    VersionServer server;
    struct Case {
        const char* name;
        std::string answer;
        bool sameVersionAllowed;
        bool offered;
        bool forced;
    };
    // Versions compare by numeric component: 0.90.10 is newer than 0.90.9, though plain text order
    // would put it first. Forced comes from ForceUpdate, and an answer without that element is not
    // forced. Download and signature addresses must be https, and a signature address over http
    // rejects the whole offer instead of just being dropped.
    const Case cases[] = {
        {"newer by a two-digit component", versionAnswer("40000", "0.90.10"), false, true, false},
        {"older", versionAnswer("40000", "0.90.8"), false, false, false},
        {"same version", versionAnswer("40000", "0.90.9"), false, false, false},
        {"same version with update_same_ver", versionAnswer("40000", "0.90.9"), true, true, false},
        {"forced", versionAnswer("40000", "0.91", "<ForceUpdate>true</ForceUpdate>"), false, true, true},
        {"explicitly not forced", versionAnswer("40000", "0.91", "<ForceUpdate>false</ForceUpdate>"), false, true,
         false},
        {"failure status", versionAnswer("20099", "0.91"), false, false, false},
        {"no status", "<GetVersion><Version>0.91</Version></GetVersion>", false, false, false},
        {"no download address", "<GetVersion><Status>40000</Status><Version>0.91</Version></GetVersion>", false, false,
         false},
        {"not XML", "<<<", false, false, false},
        {"download over http", versionAnswer("40000", "0.91", "", "http://127.0.0.1:1/update.zip"), false, false,
         false},
        {"signature over http",
         versionAnswer("40000", "0.91", "<SignatureURL>http://127.0.0.1:1/update.sig</SignatureURL>"), false, false,
         false},
    };
    for (const auto& c : cases) {
        server.answer = c.answer;
        const auto offer = UpdateChecker::RunUpdate("0123abcd", "0.90.9", c.sameVersionAllowed);
        // A mismatch ends the test here, before the fields of an offer are compared.
        ASSERT_EQ(offer.has_value(), c.offered) << c.name;
        if (offer) {
            EXPECT_EQ(offer->forced, c.forced) << c.name;
            EXPECT_EQ(offer->referURL, "http://example.invalid/news") << c.name;
            EXPECT_EQ(offer->downloadURL, kDownloadURL) << c.name;
            // These offered answers carry no SignatureURL, which shows up as an empty string and
            // not as a refusal.
            EXPECT_EQ(offer->signatureURL, "") << c.name;
        }
    }
}

TEST(UpdateCheckOffer, KeepsTheSignatureAddressOfTheAnswer)
{
    TestBundle bundle;
    VersionServer server;
    // The query part has to survive, so the address is expected back character for character.
    server.answer = versionAnswer("40000", "0.91", "<SignatureURL>https://127.0.0.1:1/update.sig?t=1</SignatureURL>");
    const auto offer = UpdateChecker::RunUpdate("", "0.90.9", false);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->signatureURL, "https://127.0.0.1:1/update.sig?t=1");
}

TEST(UpdateCheckOffer, UnreachableServerOffersNothing)
{
    TestBundle bundle;
    VellumConfigFile config;
    config.SetConfigInfo("debug_mode", "1");
    // Nothing is expected to listen on port 1, so the connection fails. The failure must come back
    // as no offer, not as an exception.
    config.SetConfigInfo("license_host", "127.0.0.1:1");
    EXPECT_EQ(UpdateChecker::RunUpdate("", "0.90.0", true), std::nullopt);
}

TEST(UpdateCheckOffer, PanelTextsNameBothVersions)
{
    TestBundle bundle;
    // Short distinct texts show where each string lands in the panel. The brackets around the
    // installed version and the line ends come from the code, not from these strings.
    bundle.addStrings({{"VLUpdateCheck1", "New: "},
                       {"VLUpdateCheck2", "installed "},
                       {"VLUpdateCheck3", "What's new"},
                       {"VLUpdateCheck4", "Install now?"},
                       {"VLButtonInstall", "Install"},
                       {"VLButtonAfter", "Later"},
                       {"VLTitleUpdateCheck", "Update"}});
    VersionServer server;
    server.answer = versionAnswer("40000", "1.2.3");
    const auto offer = UpdateChecker::RunUpdate("", "1.2.0", false);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->message, "New: 1.2.3(installed 1.2.0)\nInstall now?\n");
    EXPECT_EQ(offer->linkText, "What's new");
    EXPECT_EQ(offer->title, "Update");
    EXPECT_EQ(offer->installButton, "Install");
    EXPECT_EQ(offer->laterButton, "Later");
}

TEST(UpdateCheckOffer, WholeCheckAsksOncePerInterval)
{
    TestBundle bundle;
    VersionServer server;
    server.answer = versionAnswer("40000", "0.90.10"); // the test bundle is 0.90.0
    const auto first = UpdateChecker::UpdateCheck();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->installedVersion, "0.90.0");
    EXPECT_EQ(server.requests, 1);
    // Only the presence of a time is checked, since UpdateCheck uses the real clock.
    EXPECT_TRUE(lastCheck(VellumDBStartup::DefaultPaths().config));

    // Almost no time has passed against the default 86400 seconds, so the claim fails and the
    // server is not asked: the count stays at 1.
    EXPECT_EQ(UpdateChecker::UpdateCheck(), std::nullopt) << "checked a moment ago";
    EXPECT_EQ(server.requests, 1);
}

TEST(UpdateCheckOffer, SameVersionOfferedOnlyWithTheSetting)
{
    for (const bool sameVersionSetting : {false, true}) {
        // Bundle and server are rebuilt in each round. With a shared bundle, the time recorded in
        // the first round would make the second round's check not due.
        TestBundle bundle; // installed version 0.90.0, never checked
        VersionServer server;
        server.answer = versionAnswer("40000", "0.90.0");
        if (sameVersionSetting)
            VellumConfigFile().SetConfigInfo("update_same_ver", "1");
        EXPECT_EQ(UpdateChecker::UpdateCheck().has_value(), sameVersionSetting) << sameVersionSetting;
        // One request in both rounds shows that the refusal comes from comparing versions, not
        // from the interval.
        EXPECT_EQ(server.requests, 1);
    }
}
