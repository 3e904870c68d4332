// vellumctl account: the access code never appears on a command line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/ChildProcess.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestBundle.h"
#include "database/VellumDBUtil.h"
#include "common/WriteAll.h"
#include "tests/support/FileContents.h"

namespace {

constexpr const char* kCode = "Zq7-secret-access-code";

// The kernel separates the arguments in cmdline with NUL bytes, so a search in the result finds
// text within one argument but not a phrase that spans two.
std::string commandLineOf(pid_t pid)
{
    return readFile("/proc/" + std::to_string(pid) + "/cmdline");
}

class AccountCommandTest : public ::testing::Test {
protected:
    // Reads the identity database afresh on each call, since vellumctl writes it from another
    // process.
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
    ChildProcess::Options quiet;
    quiet.input = ChildProcess::Stream::pipe();
    quiet.output = ChildProcess::Stream::null();
    quiet.error = ChildProcess::Stream::null();
    ChildProcess vellumctl({BuiltProgram("vellumctl"), "--bundle", m_bundle.path(), "account", "--user", "user-1"},
                           quiet);
    const pid_t pid = vellumctl.pid();

    // While it waits for the code, and while it records it: what ps and /proc show.
    std::string seen;
    // Nothing has been written to the pipe yet, so these 20 looks, 10 ms apart, cover about 200 ms
    // in which the child has no code.
    for (int i = 0; i < 20; ++i) {
        seen += commandLineOf(pid) + "\n";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The doubled w keeps ps from cutting long command lines, which could hide a code at the end.
    seen += RunProgram({"ps", "-ww", "-o", "args=", "-p", std::to_string(pid)}).out;
    ASSERT_TRUE(WriteAll(vellumctl.input(), std::string(kCode) + "\n"));
    vellumctl.closeInput();
    int status = 0;
    // A zero timeout makes waitFor a mere poll, so the command line is sampled every 5 ms until
    // the child ends. If it ends at once, the samples taken above still stand.
    while (!vellumctl.waitFor(std::chrono::milliseconds(0))) {
        seen += commandLineOf(pid) + "\n";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    status = vellumctl.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Guards the next check: if nothing had been read from /proc or ps, the code would be absent
    // for the wrong reason.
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

    // Runs on the same bundle, where the code from the first run is recorded, so a failing command
    // that overwrote it would show.
    const auto empty =
        RunProgram({BuiltProgram("vellumctl"), "--bundle", m_bundle.path(), "account", "--user", "user-1"});
    EXPECT_NE(empty.exitCode, 0) << "no code on standard input";
    EXPECT_EQ(identity().accessCode, kCode) << "the recorded code stays";
}

} // namespace
