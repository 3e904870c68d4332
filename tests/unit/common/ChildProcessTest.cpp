#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "common/ChildProcess.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/FileContents.h"

namespace {
using Stream = ChildProcess::Stream;
using namespace std::chrono_literals;

TEST(ChildProcess, RunsToItsEndWithBothOutputsApart)
{
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        std::string input;
        int exitCode;
        std::string output;
        std::string error;
    };
    const std::string large(3 << 20, 'x'); // far more than a pipe holds in either direction
    const std::vector<Case> cases = {
        {"output and error", {"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, "", 3, "out\n", "err\n"},
        {"input read back", {"/bin/cat"}, "line one\nline two", 0, "line one\nline two", ""},
        {"large input read back", {"/bin/cat"}, large, 0, large, ""},
        // The child leaves without reading: the writer gets EPIPE, never a SIGPIPE of its own.
        {"input never read", {"/bin/true"}, large, 0, "", ""},
        {"arguments untouched by a shell", {"/bin/echo", "$HOME", "a b", ";"}, "", 0, "$HOME a b ;\n", ""},
    };
    for (const Case& c : cases) {
        const ChildResult result = RunChild(c.argv, {}, c.input);
        EXPECT_EQ(result.exitCode(), c.exitCode) << c.name;
        EXPECT_EQ(result.output, c.output) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
    }
}

TEST(ChildProcess, EnvironmentFolderAndFilesAsAsked)
{
    ScopedTempDir dir;
    ::setenv("CHILD_PROCESS_TEST_KEPT", "kept", 1);
    ::setenv("CHILD_PROCESS_TEST_SET", "old", 1);
    ChildProcess::Options options;
    options.environment = {"CHILD_PROCESS_TEST_SET=new"};
    options.workingFolder = dir.path();
    options.output = Stream::file(dir.file("out.txt"));
    options.errorToOutput = true;
    options.searchPath = true;
    ChildProcess child({"sh", "-c", "echo $CHILD_PROCESS_TEST_KEPT $CHILD_PROCESS_TEST_SET; pwd; echo err >&2"},
                       options);
    EXPECT_EQ(ChildProcess::exitCode(child.wait()), 0);
    EXPECT_EQ(readFile(dir.file("out.txt")), "kept new\n" + dir.path() + "\nerr\n");

    options.output = Stream::append(dir.file("out.txt"));
    options.errorToOutput = false;
    options.error = Stream::null();
    ChildProcess again({"sh", "-c", "echo more; echo hidden >&2"}, options);
    again.wait();
    EXPECT_EQ(readFile(dir.file("out.txt")), "kept new\n" + dir.path() + "\nerr\nmore\n");
}

TEST(ChildProcess, AProgramThatCannotStartThrows)
{
    EXPECT_THROW(ChildProcess({"/nonexistent/program"}, {}), std::system_error);
    ChildProcess::Options search;
    search.searchPath = true;
    EXPECT_THROW(ChildProcess({"no-such-program-anywhere"}, search), std::system_error);
    EXPECT_THROW(ChildProcess({}, {}), std::system_error);
}

TEST(ChildProcess, NoChildOutlivesItsObject)
{
    pid_t pid = 0;
    {
        ChildProcess sleeper({"/bin/sleep", "30"}, {});
        pid = sleeper.pid();
        EXPECT_FALSE(sleeper.waitFor(50ms).has_value());
    }
    // Killed and reaped: the process ID names nothing any more.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);

    ChildProcess polite({"/bin/sleep", "30"}, {});
    const int status = polite.stop(5s);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(ChildProcess::exitCode(status), -1);

    // One that ignores SIGTERM is killed once the grace time is over.
    // The shell says when its trap is set; only then is it stopped.
    ScopedTempDir dir;
    const std::string ready = dir.file("ready");
    ChildProcess stubborn({"/bin/sh", "-c", "trap '' TERM; : > \"$1\"; sleep 30", "sh", ready}, {});
    for (int i = 0; i < 3000 && !std::filesystem::exists(ready); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(std::filesystem::exists(ready)) << "the shell did not start within 30 s";
    const int killed = stubborn.stop(200ms);
    EXPECT_TRUE(WIFSIGNALED(killed));
    EXPECT_EQ(WTERMSIG(killed), SIGKILL);
}
} // namespace
