/*
 * Tests the helper program that waits for an old process to end and then starts a new one. Start
 * launches it and returns its process id, which the tests collect with waitExitCode; other cases
 * run the helper directly to see its exit codes. Short sleep processes play the old application.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/ChildProcess.h"
#include "update/RestartHelper.h"
#include "tests/support/FileContents.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedTempDir.h"

namespace {

const std::string kAppDir = VELLUM_TEST_APP_DIR;

ChildProcess spawnSleep(const char* seconds)
{
    return ChildProcess({"/bin/sleep", seconds}, {});
}

// Gives -1 for a child ended by a signal, which cannot be mistaken for a real exit code.
int waitExitCode(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(RestartHelper, StartsTheProgramOnlyAfterTheOldProcessHasEnded)
{
    ScopedTempDir dir;
    const std::string marker = dir.file("started");
    ChildProcess old = spawnSleep("1");
    // The program started notes whether the old process was still running then. An ended one
    // not yet collected (a zombie, as here: the test collects it last) counts as ended.
    const std::string note = "state=$(cut -d' ' -f3 /proc/" + std::to_string(old.pid()) +
                             "/stat 2>/dev/null); if [ -z \"$state\" ] || [ \"$state\" = Z ]; then echo ended; "
                             "else echo running; fi > \"$1\"";
    const pid_t helper = RestartHelper::Start(kAppDir, old.pid(), {"/bin/sh", "-c", note, "sh", marker});

    EXPECT_EQ(waitExitCode(helper), 0);
    // Read straight after the helper has ended, so the test counts on the started program having
    // finished by then.
    EXPECT_EQ(readFile(marker), "ended\n") << "started while the old process still ran";
    old.wait();
}

TEST(RestartHelper, ProcessAlreadyGoneStartsAtOnce)
{
    ScopedTempDir dir;
    ChildProcess old = spawnSleep("0");
    // Collecting the child first frees its process id, so the helper is given the id of a process
    // that no longer exists.
    old.wait();
    const pid_t helper = RestartHelper::Start(kAppDir, old.pid(), {"/usr/bin/touch", dir.file("started")});
    EXPECT_EQ(waitExitCode(helper), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("started")));
}

TEST(RestartHelper, GivesUpAfterTheTimeOutAndRefusesBadCommandLines)
{
    ScopedTempDir dir;
    const std::string helper = RestartHelper::HelperPath(kAppDir);
    // The helper waits for the test process itself, which is sure to outlive the one second, so
    // the time-out must be reached.
    const auto timedOut =
        RunProgram({helper, "--timeout", "1", std::to_string(::getpid()), "/usr/bin/touch", dir.file("x")});
    EXPECT_EQ(timedOut.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("x")));

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"123"}, {"abc", "/bin/true"}, {"-5", "/bin/true"}, {"--timeout", "x", "1", "/bin/true"}}) {
        std::vector<std::string> argv = {helper};
        argv.insert(argv.end(), args.begin(), args.end());
        // Bad arguments give 2, distinct from 1 for the time-out.
        EXPECT_EQ(RunProgram(argv).exitCode, 2) << argv.size();
    }
    // The id is above Linux's highest possible one, so the wait ends at once and the failed start
    // shows: 127, as shells report for a missing program.
    EXPECT_EQ(RunProgram({helper, "999999999", "/nonexistent/program"}).exitCode, 127);
}
