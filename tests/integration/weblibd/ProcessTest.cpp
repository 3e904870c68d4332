// The weblibd program as a user starts it: one command, a fresh data folder, a port the system
// chooses, HTTPS with a throw-away CA; admin commands from another process while it runs.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <fstream>
#include <iterator>

#include "tests/integration/weblibd/CurlClient.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/peers/WeblibdProcess.h"
#include "tests/integration/weblibd/XmlDoc.h"
#include "tests/support/FileContents.h"

namespace {
TEST(WeblibdProcessTest, ServesHttpsFromAFreshFolderAndTakesAdminCommands)
{
    ScopedTempDir dir;
    TestCertificates ca;
    const std::string data = dir.file("fresh/data");
    const std::string code = "carol-secret-99";
    ASSERT_EQ(WeblibdProcess::admin(data, {"create-account", "--user", "carol", "--access-code-stdin"}, code + "\n"),
              0);

    WeblibdProcess server(
        {"--data", data, "--cert", ca.certFile(), "--key", ca.keyFile(), "--fault", "GetSales:status=50099"},
        dir.file("server.log"));
    ASSERT_GT(server.port(), 0);
    EXPECT_EQ(server.baseUrl(), "https://127.0.0.1:" + std::to_string(server.port()));

    CurlClient client(ca.caFile());
    const std::string account = "UserID=carol&AccessCode=" + code + "&LibraryID=libC";
    XmlDoc list(client.post(server.baseUrl() + "/Vellum/GetContents", account + "&DataMax=50").body);
    EXPECT_EQ(list.one("/GetContents/Status"), "11000");
    XmlDoc refused(
        client.post(server.baseUrl() + "/Vellum/GetContents", "UserID=carol&AccessCode=x&LibraryID=libC").body);
    EXPECT_EQ(refused.one("/GetContents/Status"), "20020");
    // The fault given at start.
    EXPECT_EQ(XmlDoc(client.post(server.baseUrl() + "/Vellum/GetSales", account).body).one("/GetSales/Status"),
              "50099");

    // A fault set by an admin command reaches the running server, once.
    ASSERT_EQ(WeblibdProcess::admin(data, {"fault", "GetLabel:status=12345:1"}), 0);
    EXPECT_EQ(XmlDoc(client.post(server.baseUrl() + "/Vellum/GetLabel", account).body).one("/GetLabel/Status"),
              "12345");
    EXPECT_EQ(XmlDoc(client.post(server.baseUrl() + "/Vellum/GetLabel", account).body).one("/GetLabel/Status"),
              "12000");

    // An account with a made-up code, which only the owner of the file can read.
    const std::string codeFile = dir.file("dave.code");
    ASSERT_EQ(WeblibdProcess::admin(data, {"create-account", "--user", "dave", "--access-code-out", codeFile}), 0);
    struct stat st { };
    ASSERT_EQ(::stat(codeFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string daveCode = readFile(codeFile);
    ASSERT_EQ(daveCode.size(), 33u);
    daveCode.pop_back();
    XmlDoc dave(client.post(server.baseUrl() + "/Vellum/GetLabel", "UserID=dave&AccessCode=" + daveCode).body);
    EXPECT_EQ(dave.one("/GetLabel/Status"), "12000");

    // Without the test CA the certificate is not trusted: verification is real.
    CurlClient::Result untrusted = CurlClient("/dev/null").post(server.baseUrl() + "/Vellum/GetVersion", "Program=x");
    EXPECT_NE(untrusted.curlError, CURLE_OK);

    // SIGTERM ends it cleanly; the log names requests, never the access code.
    EXPECT_EQ(server.stop(), 0);
    std::string log = readFile(dir.file("server.log"));
    EXPECT_NE(log.find("POST /Vellum/GetContents"), std::string::npos) << log;
    EXPECT_NE(log.find("weblibd: stopped"), std::string::npos) << log;
    EXPECT_EQ(log.find(code), std::string::npos);
}

TEST(WeblibdProcessTest, RefusesBadStartOptions)
{
    ScopedTempDir dir;
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--data", dir.file("d"), "--cert", "/nonexistent.pem", "--key", "/nonexistent.key"},
          std::vector<std::string>{"--data", dir.file("d"), "--fault", "GetLabel:boom"},
          std::vector<std::string>{"--data", dir.file("d"), "--port", "99999"},
          std::vector<std::string>{"--port", "0"}}) {
        EXPECT_THROW(WeblibdProcess(args, dir.file("log")), std::runtime_error) << args[0];
    }
    EXPECT_NE(
        WeblibdProcess::admin(dir.file("d"), {"create-account", "--user", "x y", "--access-code-stdin"}, "short\n"), 0);
}

// A mistyped command line is refused with exit status 2 before anything changes: an option the
// command does not take used to be ignored, so "clear-faults --endpoint X" cleared every fault.
TEST(WeblibdProcessTest, AdminRefusesWhatACommandDoesNotTake)
{
    ScopedTempDir dir;
    const std::string data = dir.file("d");
    ASSERT_EQ(WeblibdProcess::admin(data, {"fault", "GetLabel:status=12345"}), 0);
    const std::vector<std::vector<std::string>> mistakes = {
        {"clear-faults", "--endpoint", "GetLabel"}, // an option no command takes
        {"create-account", "--user"}, // a value missing
        {"create-account", "--user", "eve"}, // neither way to the access code
        {"purchase", "--user", "eve", "--contents-id", "c1"}, // required options missing
        {"fault", "GetLabel:drop", "GetSales:drop"}, // one operand too many
        {"frobnicate"}, // no such command
    };
    for (const auto& args : mistakes) {
        EXPECT_EQ(WeblibdProcess::admin(data, args), 2) << args[0] << " " << args[1 % args.size()];
    }
    // The fault set first is still there: nothing above changed the server's state.
    WeblibdProcess server({"--data", data, "--quiet"}, dir.file("log"));
    CurlClient client;
    const auto status = [&] {
        return XmlDoc(client.post(server.baseUrl() + "/Vellum/GetLabel", "UserID=u&AccessCode=c").body)
            .one("/GetLabel/Status");
    };
    EXPECT_EQ(status(), "12345");
    ASSERT_EQ(WeblibdProcess::admin(data, {"clear-faults", "GetLabel"}), 0);
    EXPECT_NE(status(), "12345");
}

// The service reads its address, port and certificate from a settings file; a key it does not
// know (a typo) stops the start instead of being ignored.
TEST(WeblibdProcessTest, TakesItsServeOptionsFromASettingsFile)
{
    ScopedTempDir dir;
    TestCertificates ca;
    const std::string settings = dir.file("weblibd.conf");
    writeFile(settings, "# the service's settings\n[serve]\nhost = \"127.0.0.1\"\nport = 0\ncert = \"" + ca.certFile() +
                            "\"\nkey = \"" + ca.keyFile() + "\"\npublic-url = \"https://library.test:9443\"\n");
    WeblibdProcess server({"--config", settings, "--data", dir.file("d"), "--quiet"}, dir.file("log"));
    CurlClient client(ca.caFile());
    XmlDoc version(client.post(server.baseUrl() + "/Vellum/GetVersion", "Program=x").body);
    EXPECT_FALSE(version.one("/GetVersion/Status").empty());
    EXPECT_EQ(server.stop(), 0);

    writeFile(settings, "[serve]\nprot = 8080\n");
    EXPECT_THROW(WeblibdProcess({"--config", settings, "--data", dir.file("d")}, dir.file("log")), std::runtime_error);
    EXPECT_THROW(WeblibdProcess({"--config", dir.file("missing.conf"), "--data", dir.file("d")}, dir.file("log")),
                 std::runtime_error);
}

// An administrator runs admin commands as root on the service's folder: every file they make
// there must stay the service user's, or the server can no longer read its own state.
TEST(WeblibdProcessTest, AdminRunByRootWorksAsTheDataFolderOwner)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can act for another user";
    }
    constexpr uid_t kServiceUser = 65534; // nobody: any user but root shows it
    ScopedTempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    const std::string data = dir.file("service");
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    ASSERT_EQ(::chown(data.c_str(), kServiceUser, kServiceUser), 0);
    // Leak checking stops the world with ptrace, which a process that changed its user may not do.
    ScopedEnv noLeakCheck("ASAN_OPTIONS", "detect_leaks=0");

    ASSERT_EQ(WeblibdProcess::admin(data, {"create-account", "--user", "carol", "--access-code-stdin"}, "carol-1234\n"),
              0);
    ASSERT_EQ(WeblibdProcess::admin(data, {"fault", "GetLabel:status=12345"}), 0);
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        struct stat st { };
        ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kServiceUser) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 0);
    // Where the service user may not write, the command fails and says where.
    const std::string rootOnly = dir.file("root-only");
    ASSERT_EQ(::mkdir(rootOnly.c_str(), 0700), 0);
    std::string output;
    EXPECT_NE(WeblibdProcess::admin(data, {"create-account", "--user", "dave", "--access-code-out", rootOnly + "/code"},
                                    {}, &output),
              0);
}
} // namespace
