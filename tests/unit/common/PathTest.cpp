/*
 * Checks where the program looks for its folders and files, and how it judges file names and
 * content type names. The path tests work inside a TestBundle, whose own path stands for the
 * application folder, and change environment variables to move single locations. Lookups return an
 * optional that is empty for an unknown kind. They only compute a path unless the create flag is
 * passed, in which case the folder or file is made as well.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "common/QNException.h"
#include "common/QNUtilFile.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/FileContents.h"
#include "tests/support/TestBundle.h"
#include "common/VellumUtilFile.h"
#include "common/VellumUtilLayout.h"
#include "common/VellumUtilPath.h"

using namespace VellumUtil;

TEST(LibraryPaths, EveryKindResolvesUnderTheApplicationFolder)
{
    TestBundle bundle;
    const std::string app = bundle.path();
    const std::pair<int, std::string> folders[] = {
        {RootDir, app + "/Vellum"},
        {ContentsDir, app + "/Vellum/contents"},
        {ConfigDir, app + "/Vellum/config"},
        {AppDir, app + "/Vellum/app"},
        {VersionedAppDir, app + "/Vellum/app/mac-0.90.0"},
        {ResourceDir, app + "/VellumResource"},
        {IconDir, app + "/Vellum/icon"},
    };
    for (const auto& [kind, path] : folders)
        EXPECT_EQ(GetDirPath(kind), std::optional<std::string>(path)) << kind;

    // VersionInfoFile is the exception among these: it lies in the user's configuration home, not
    // below the Vellum folder.
    const std::pair<int, std::string> files[] = {
        {LibraryDB, app + "/Vellum/contents/contents"},
        {IdentityDB, app + "/Vellum/config/identity"},
        {ConfigDB, app + "/Vellum/config/config"},
        {AppMarker, app + "/Vellum/app/mac"},
        {VersionInfoFile, bundle.configHome() + "/com.vellum.VellumDesktop.settings.plist"},
        {SettingsFile, app + "/Vellum/config/config.plist"},
    };
    for (const auto& [kind, path] : files)
        EXPECT_EQ(GetFilePath(kind), std::optional<std::string>(path)) << kind;

    // Numbers outside the known kinds give an empty optional instead of a guessed path; 8 and 7
    // lie just past the kinds that folders and files use.
    for (int unknown : {0, 8, -1})
        EXPECT_FALSE(GetDirPath(unknown));
    for (int unknown : {0, 7})
        EXPECT_FALSE(GetFilePath(unknown));
    EXPECT_EQ(GetMyAppDirectory(), QNUtil::deletingLastPathComponent(app));
    EXPECT_FALSE(QNUtil::fileExists(app + "/Vellum")) << "resolving never touches the disk";
}

// Resources come from the bundle only when it has them; the library folder is chosen on its own.
TEST(LibraryPaths, ResourcesAndLibraryAreFoundSeparately)
{
    TestBundle bundle; // VELLUM_BUNDLE with a Resources folder
    const std::string app = bundle.path();
    const std::string programResources = GetProgramPrefix() + "/Resources";
    struct Case {
        const char* name;
        std::optional<std::string> bundleEnv;
        std::optional<std::string> libraryEnv;
        std::string resources;
        std::string libraryParent;
    };
    // In the second case the bundle path has no Resources folder, so resources come from the
    // program's prefix while the library still goes to that path, without its trailing slash. In
    // the last case an empty VELLUM_LIBRARY counts as unset.
    const Case cases[] = {
        {"bundle with resources", app, std::nullopt, app + "/Resources", app},
        {"bundle without resources", app + "/mylib/", std::nullopt, programResources, app + "/mylib"},
        {"library of its own", app, app + "/elsewhere", app + "/Resources", app + "/elsewhere"},
        {"empty library setting", app, std::string(), app + "/Resources", app},
    };
    // The expected paths differ from pass to pass within one process, so a lookup that kept its
    // first answer would fail the later cases.
    for (const auto& c : cases) {
        ScopedEnv bundleEnv("VELLUM_BUNDLE", c.bundleEnv);
        ScopedEnv libraryEnv("VELLUM_LIBRARY", c.libraryEnv);
        EXPECT_EQ(GetResourcesPath(), c.resources) << c.name;
        EXPECT_EQ(GetMyAppPath(), c.libraryParent) << c.name;
        EXPECT_EQ(GetDirPath(RootDir), std::optional<std::string>(c.libraryParent + "/Vellum")) << c.name;
        EXPECT_EQ(GetInstallLayout(), InstallLayout::ApplicationFolder) << c.name;
        EXPECT_EQ(GetHelpersPath(), GetApplicationFolder() + "/VellumResource") << c.name;
    }
}

TEST(LibraryPaths, CreateFlagMakesFoldersAndEmptyFiles)
{
    TestBundle bundle;
    // A fresh bundle has no Vellum folder, so this one call has to make the whole chain
    // Vellum/app/mac-0.90.0.
    const auto folder = GetDirPath(VersionedAppDir, true, QNUtil::createFileAttr(0777));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(QNUtil::isDirectory(*folder));

    // Nothing has made Vellum/config yet, so the call has to create the parent folder before the
    // empty file.
    const auto settings = GetFilePath(SettingsFile, true, QNUtil::createFileAttr(0644), QNUtil::createFileAttr(0777));
    ASSERT_TRUE(settings);
    EXPECT_TRUE(QNUtil::fileExists(*settings));
    EXPECT_EQ(readFile(*settings), "");

    bundle.writeFile("Vellum/config/config.plist", "keep");
    GetFilePath(SettingsFile, true);
    EXPECT_EQ(readFile(*settings), "keep") << "an existing file is left alone";
}

TEST(LibraryPaths, OnlyPlainNamesNameAFileInAFolder)
{
    // Only the exact names "." and ".." are refused, so "..book" passes. The last name is built
    // with an explicit length of 3, because a plain literal would end at the NUL and be tested as
    // the harmless name "a".
    const std::pair<std::string, bool> cases[] = {
        {"book.pdf", true},     {"a b c", true},
        {"..book", true},       {"", false},
        {".", false},           {"..", false},
        {"../book.pdf", false}, {"sub/book.pdf", false},
        {"/etc/passwd", false}, {std::string("a\0b", 3), false},
    };
    for (const auto& [name, plain] : cases)
        EXPECT_EQ(VellumUtil::IsPlainFileName(name), plain) << name;
}

TEST(SystemFolders, XdgEquivalents)
{
    TestBundle bundle;
    EXPECT_EQ(QNUtil::getDirPath(QNUtil::Path::UserPreferences, false, {}),
              std::optional<std::string>(bundle.configHome()));
    EXPECT_EQ(QNUtil::getDirPath(QNUtil::Path::UserInternetPlugins, false, {}),
              std::optional<std::string>(bundle.path() + "/home/.mozilla/plugins"));
    EXPECT_EQ(QNUtil::getDirPath(QNUtil::Path::LocalInternetPlugins, false, {}),
              std::optional<std::string>("/usr/lib/mozilla/plugins"));
    EXPECT_FALSE(QNUtil::getDirPath(9, false, {}));

    const auto plugins = QNUtil::getDirPath(QNUtil::Path::UserInternetPlugins, true, {});
    EXPECT_TRUE(QNUtil::isDirectory(*plugins));

    // HOME is still set, so the fallback is .config below the bundle's home folder, not a path
    // relative to the working directory.
    ScopedEnv relative("XDG_CONFIG_HOME", std::string("relative/path"));
    EXPECT_EQ(QNUtil::getDirPath(QNUtil::Path::UserPreferences, false, {}),
              std::optional<std::string>(bundle.path() + "/home/.config"))
        << "a relative XDG value is ignored, as the XDG rules say";
}

// Without $HOME the library's data folder and the settings (which hold the installation key) are
// found in the same home: the password database's.
TEST(SystemFolders, WithoutHomeTheAccountsHomeHoldsDataAndSettings)
{
    TestBundle bundle;
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_TRUE(entry && entry->pw_dir);
    // The entry points to storage that a later getpwuid call may overwrite, so the folder is
    // copied before the code under test runs.
    const std::string home = entry->pw_dir;
    ScopedEnv noHome("HOME", std::nullopt);
    ScopedEnv noData("XDG_DATA_HOME", std::nullopt);
    ScopedEnv noConfig("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(VellumUtil::GetUserDataHome(), home + "/.local/share");
    EXPECT_EQ(QNUtil::getDirPath(QNUtil::Path::UserPreferences, false, {}),
              std::optional<std::string>(home + "/.config"));
    ScopedEnv data("XDG_DATA_HOME", std::string("/srv/data"));
    EXPECT_EQ(VellumUtil::GetUserDataHome(), "/srv/data");
}

TEST(ContentTypes, NamesMapToCodesIgnoringCase)
{
    // The dot belongs to the name: ".book" is 4 but "book" is unknown. Unknown and empty names
    // give 0, which contentsTypeStrToNum returns as the text "0".
    const std::pair<const char*, int> cases[] = {
        {"pdf", 1},    {"Pdf", 1}, {"PDF", 1},   {"QNPDF", 2},   {"xmdf", 3}, {".book", 4}, {"QNM", 5},  {"epub", 6},
        {"QNEPUB", 7}, {"VLC", 8}, {"QNVLC", 9}, {"qnpdfx", 10}, {"", 0},     {"book", 0},  {"PDFX", 0},
    };
    for (const auto& [name, code] : cases) {
        EXPECT_EQ(contentsTypeStrToEnum(name), code) << name;
        EXPECT_EQ(contentsTypeStrToNum(name), std::to_string(code)) << name;
    }
    // The loop runs one past the highest code in the table, 10. Codes 3 to 9 have names and are
    // still not supported.
    for (int code = 0; code <= 11; ++code)
        EXPECT_EQ(isSupportedContentsType(code), code == 1 || code == 2 || code == 10) << code;
}
