/*
 * Runs the built verstamp program as a child process and checks its exit code, its output and the
 * property list it writes. The fixture supplies a temporary folder, small application folders and
 * a configuration path inside that folder. Results are read back with PropertyListFile, so the
 * tests see what is really on disk.
 */
#include <gtest/gtest.h>

#include "common/PropertyListFile.h"
#include "common/QNUtilFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedTempDir.h"

namespace {

const char* kHelp = "vellum version info file utility.(ver: 1.0.0)\n"
                    "\n"
                    "options: \n"
                    "  * (): not required.\n"
                    "  verstamp -cmd <command>\n"
                    "  \n"
                    "    -cmd add -app <app file path> -libid <library id> (-file <version file path>)\n"
                    "       add specified version info.\n"
                    "\n";

class VerstampTest : public ::testing::Test {
protected:
    // m_config uses m_dir, so m_dir must stay declared first: members are built in declaration
    // order. Pointing XDG_CONFIG_HOME into the temporary folder keeps runs without -file away from
    // the user's real registry.
    VerstampTest() : m_config("XDG_CONFIG_HOME", m_dir.file("xdg")) { }

    // An application folder with a version in Resources/Info.plist.
    std::string makeApp(const std::string& name, const std::string& version = "0.90.0")
    {
        const std::string app = m_dir.file(name);
        QNUtil::createDirectory(app + "/Resources", {});
        if (!version.empty())
            PropertyListFile::writeStringDict(app + "/Resources/Info.plist", {{"CFBundleVersion", version}});
        return app;
    }
    ProgramResult verstamp(std::vector<std::string> args)
    {
        args.insert(args.begin(), BuiltProgram("verstamp"));
        return RunProgram(args);
    }

    ScopedTempDir m_dir;
    ScopedEnv m_config;
};

} // namespace

TEST_F(VerstampTest, HelpUnlessTheCommandIsExactlyAdd)
{
    // The command value is case-sensitive, so ADD gets the help text, although option names are
    // not: a later test passes -CMD and -APP. Help counts as success and goes to standard output.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"-cmd", "ADD"}, {"-cmd"}, {"-cmd", "remove"}}) {
        const auto result = verstamp(args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, kHelp);
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(VerstampTest, MissingOptionsAreErrors)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // With both options missing, -app is the one reported, which fixes the order of the checks.
    const Case cases[] = {
        {{"-cmd", "add", "-libid", "X"}, "error: parameter \"-app\" not specified.\n"},
        {{"-cmd", "add"}, "error: parameter \"-app\" not specified.\n"},
        {{"-cmd", "add", "-app", "/somewhere"}, "error: parameter \"-libid\" not specified.\n"},
    };
    for (const auto& c : cases) {
        const auto result = verstamp(c.args);
        EXPECT_EQ(result.exitCode, 1) << "signal " << result.signal;
        // Only the start is compared, because the exception text follows the message on standard
        // error.
        EXPECT_EQ(result.err.substr(0, c.message.size()), c.message);
        EXPECT_NE(result.err.find("Exception: QNInvalidParam0"), std::string::npos);
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(VerstampTest, AddWritesTheEntryAndReplacesTheRootsOldId)
{
    const std::string app = makeApp("Vellum Desktop.app");
    const std::string file = m_dir.file("versions.plist");
    auto first = verstamp({"-cmd", "add", "-app", app, "-libid", "ID1", "-file", file});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("dict = {\n"), std::string::npos);
    EXPECT_NE(first.out.find("file = " + file + "\n"), std::string::npos);

    auto entries = PropertyListFile::readDictOfDicts(file);
    // Stops here if the entry is missing, since the lookups below would otherwise create an empty
    // one.
    ASSERT_EQ(entries.count("ID1"), 1u);
    EXPECT_EQ(entries["ID1"]["Version"], "0.90.0");
    // makeApp creates no Vellum folder, so the root is derived from the -app path and need not
    // exist.
    EXPECT_EQ(entries["ID1"]["RootPath"], app + "/Vellum");
    EXPECT_EQ(entries["ID1"]["LibraryID"], "ID1");
    // The time depends on the clock, so only its length is checked: 19 characters, as in
    // 2026-12-15 12:00:00.
    EXPECT_EQ(entries["ID1"]["LastUpdate"].size(), 19u);
    EXPECT_EQ(entries["ID1"].count("UserID"), 0u);

    // The trailing slash must not make a different root. Both calls resolve to the same RootPath,
    // so ID2 replaces ID1 instead of standing beside it.
    ASSERT_EQ(verstamp({"-CMD", "add", "-APP", app + "/", "-libid", "ID2", "-file", file}).exitCode, 0);
    entries = PropertyListFile::readDictOfDicts(file);
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.count("ID2"), 1u) << "only the new ID is left for that root";
}

TEST_F(VerstampTest, DefaultRegistryAndRefusedBundles)
{
    const std::string app = makeApp("app");
    ASSERT_EQ(verstamp({"-cmd", "add", "-app", app, "-libid", "L"}).exitCode, 0);
    const std::string registry = m_dir.file("xdg/com.vellum.VellumDesktop.settings.plist");
    EXPECT_EQ(PropertyListFile::readDictOfDicts(registry).count("L"), 1u);

    // Taken while the registry holds the entry L, so the comparison below would notice an added
    // entry as well as a lost one.
    const std::string before = PropertyListFile::readAll(registry).value_or("");
    // Two ways to fail: a folder without Info.plist and a path that does not exist. Both must be
    // refused before the registry is written.
    for (const std::string& notABundle : {makeApp("noversion", ""), m_dir.file("missing")}) {
        const auto result = verstamp({"-cmd", "add", "-app", notABundle, "-libid", "M"});
        EXPECT_EQ(result.exitCode, 1) << notABundle;
        EXPECT_EQ(result.err.rfind("error: ", 0), 0u);
        EXPECT_EQ(PropertyListFile::readAll(registry).value_or(""), before) << "file unchanged";
    }

    // The bundle is valid and the parent folder of the target does not exist, so the failure comes
    // from writing the file.
    const auto unwritable =
        verstamp({"-cmd", "add", "-app", app, "-libid", "W", "-file", m_dir.file("no/dir/f.plist")});
    EXPECT_EQ(unwritable.exitCode, 1) << "a write failure is an error";
}
