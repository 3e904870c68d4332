/*
 * Checks how vellumctl reports debug mode and how it turns down commands it can't carry out. Each
 * test makes its own bundle and judges the program from outside, by exit code, standard output and
 * standard error. The exit codes keep two kinds of failure apart: 2 for a command line that is
 * wrong in itself, 1 for a command that is well formed but can't be done. The debug tests compare
 * runs before and after the marker file is added.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/integration/vellumctl/CtlLibrary.h"
#include "common/VellumConfigFile.h"

namespace {

constexpr const char* kNotice = "Debug mode: staging server over plain HTTP";

using ctltest::CtlBundle;

} // namespace

TEST(VellumCtlDebugMode, LibraryInformationTellsTheMode)
{
    CtlBundle bundle;
    ASSERT_EQ(bundle.run({"init"}).exitCode, 0); // info reads a library, never makes one
    auto info = bundle.run({"info"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("debug mode: off\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("web library: https://"), std::string::npos) << info.out;

    bundle.addMarker();
    // A second init on a library that exists already has to succeed too, and it reports the mode
    // the marker brought in.
    const auto init = bundle.run({"init"});
    ASSERT_EQ(init.exitCode, 0) << init.err;
    EXPECT_NE(init.out.find(std::string("debug mode: ") + kNotice + "\n"), std::string::npos) << init.out;

    // The marker has switched the library for good: without it, the mode and its notice stay.
    bundle.removeMarker();
    info = bundle.run({"info"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find(std::string("debug mode: ") + kNotice + "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("web library: http://"), std::string::npos) << info.out;
}

TEST(VellumCtlDebugMode, CommandsThatReachTheServerWarnFirst)
{
    CtlBundle bundle;
    // There is no init here and the .vld file does not exist, so the command has nothing to add.
    // Only the presence or absence of the warning is compared.
    const auto normal = bundle.run({"add", "/nonexistent/purchase.vld"});
    EXPECT_EQ(normal.err.find("warning:"), std::string::npos) << normal.err;

    bundle.addMarker();
    const auto debug = bundle.run({"add", "/nonexistent/purchase.vld"});
    // With position 0, rfind can match only at the start of the text, so the warning must be the
    // first thing on standard error.
    EXPECT_EQ(debug.err.rfind(std::string("warning: ") + kNotice + "\n", 0), 0u) << debug.err;
}

// A mistyped option is refused with the usage instead of being ignored ("list --lable X" used to
// list everything).
TEST(VellumCtlCommandLine, WhatACommandDoesNotTakeIsRefusedWithItsUsage)
{
    CtlBundle bundle;
    ASSERT_EQ(bundle.run({"init"}).exitCode, 0);
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    // Two pairs of rows pin down the parsing: "--label=Novels" counts the same as "--label"
    // "Novels", and after "--" the word "-1" is an operand, so the complaint is about the "2" that
    // follows it.
    const Case cases[] = {
        {{"list", "--lable", "Novels"}, "list: unknown option \"--lable\"."},
        {{"list", "--label"}, "list: option --label needs a value."},
        {{"list", "extra"}, "list: unexpected operand \"extra\"."},
        {{"list", "--sort"}, "list: option --sort needs a value."},
        {{"list", "--sort", "size"},
         "list: --sort takes title, author, distributor, downloaded or last-opened, not \"size\"."},
        {{"list", "--label", "Novels", "--trash"}, "list: give --label or --trash, not both."},
        {{"list", "--label=Novels", "--trash"}, "list: give --label or --trash, not both."},
        {{"search"}, "search: missing operand."},
        {{"search", "--jsn", "x"}, "search: unknown option \"--jsn\"."},
        {{"sync", "--json"}, "sync: unknown option \"--json\"."},
        {{"labels", "--all"}, "labels: unknown option \"--all\"."},
        {{"info", "1", "2"}, "info: unexpected operand \"2\"."},
        {{"info", "--", "-1", "2"}, "info: unexpected operand \"2\"."},
        {{"add"}, "add: missing operand."},
        {{"account"}, "account: option --user is required."},
        {{"sync", "--upload"}, "sync: unknown option \"--upload\"."},
        {{"download"}, "download: give a content id or --all."},
        {{"download", "--all", "3"}, "download: give a content id or --all."},
        {{"init", "-f"}, "init: unknown option \"-f\"."},
        {{"frobnicate"}, "unknown command \"frobnicate\"."},
    };
    for (const Case& c : cases) {
        const auto result = bundle.run(c.args);
        EXPECT_EQ(result.exitCode, 2) << c.said;
        EXPECT_EQ(result.err.rfind(std::string("vellumctl: ") + c.said + "\n", 0), 0u) << result.err;
        EXPECT_NE(result.err.find("usage: vellumctl"), std::string::npos) << c.said;
        // Nothing may reach standard output, where a script would take it for a result.
        EXPECT_TRUE(result.out.empty()) << c.said;
    }
}

TEST(VellumCtlCommandLine, CommandsThatNeedAnAccountSaySoWhenThereIsNone)
{
    CtlBundle bundle;
    // The bundle has had no init, so there is no account. The first element spells out its type so
    // that the braced ones after it can convert to it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"sync"}, {"download", "--all"}, {"add", "/nonexistent/purchase.vld"}}) {
        const auto result = bundle.run(args);
        EXPECT_EQ(result.exitCode, 1) << args[0];
        EXPECT_NE(result.err.find("no account yet"), std::string::npos) << args[0] << ": " << result.err;
        // A "resolve host" message would mean that the command had tried the network before it
        // looked for an account.
        EXPECT_EQ(result.err.find("resolve host"), std::string::npos) << result.err;
    }
}
