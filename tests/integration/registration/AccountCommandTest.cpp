// vellumctl account: the access code never appears on a command line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "RunProgram.h"
#include "ScopedEnv.h"
#include "TestBundle.h"
#include "VellumDBUtil.h"

extern char** environ;

namespace {

constexpr const char* kCode = "Zq7-secret-access-code";

std::string commandLineOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class AccountCommandTest : public ::testing::Test {
protected:
    VellumDBUtil identity() const
    {
        VellumDBUtil util;
        util.GetIdentityDBData();
        return util;
    }

    TestBundle m_bundle;
    ScopedEnv m_noKeyring{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
};

TEST_F(AccountCommandTest, CodeGivenOnStandardInputNeverShowsInTheProcessList)
{
    int input[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string program = BuiltProgram("vellumctl");
    std::vector<std::string> argv = {program, "--bundle", m_bundle.path(), "account", "--user", "user-1"};
    std::vector<char*> args;
    for (auto& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);

    // While it waits for the code, and while it records it: what ps and /proc show.
    std::string seen;
    for (int i = 0; i < 20; ++i) {
        seen += commandLineOf(pid) + "\n";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    seen += RunProgram({"ps", "-ww", "-o", "args=", "-p", std::to_string(pid)}).out;
    const std::string line = std::string(kCode) + "\n";
    ASSERT_EQ(::write(input[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::close(input[1]);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        seen += commandLineOf(pid) + "\n";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_NE(seen.find("user-1"), std::string::npos) << "the command line was seen: " << seen;
    EXPECT_EQ(seen.find(kCode), std::string::npos) << seen;
    EXPECT_EQ(identity().userId, "user-1");
    EXPECT_EQ(identity().accessCode, kCode);
}

TEST_F(AccountCommandTest, TheOldOptionStillWorksButWarns)
{
    const auto result = RunProgram({BuiltProgram("vellumctl"), "--bundle", m_bundle.path(), "account", "--user",
                                    "user-1", "--access-code", kCode});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("deprecated"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(kCode), std::string::npos) << "the warning does not repeat the code";
    EXPECT_EQ(identity().accessCode, kCode);

    const auto empty = RunProgram({BuiltProgram("vellumctl"), "--bundle", m_bundle.path(), "account", "--user", "user-1"});
    EXPECT_NE(empty.exitCode, 0) << "no code on standard input";
    EXPECT_EQ(identity().accessCode, kCode) << "the recorded code stays";
}

} // namespace
