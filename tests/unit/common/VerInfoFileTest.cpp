/*
 * Writes entries into the library registry, a property list keyed by library ID, and reads back
 * which ones survive. A write does more than store its own entry: it can drop others that share
 * its RootPath or whose RootPath is gone from disk. The outcome therefore depends on which folders
 * exist at that moment, and the fixture creates them for real. The remaining tests cover merging,
 * damaged files, the description text and the file's permissions.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/QNUtilFile.h"
#include "tests/support/TestBundle.h"
#include "common/VellumVerInfoFile.h"

namespace {

// GoogleTest builds a new fixture object for each test, so every test works with an m_bundle of
// its own.
class VerInfoFileTest : public ::testing::Test {
protected:
    // An application folder whose library root exists on disk.
    std::string makeApp(const std::string& name)
    {
        // Returns the application folder, not the library root below it; entry() appends "/Vellum"
        // itself, and lookups by root need that suffix too.
        const std::string app = m_bundle.path() + "/apps/" + name;
        QNUtil::createDirectory(app + "/Vellum", {});
        return app;
    }
    // Touches nothing on disk. Passing a folder that makeApp never created is how a test gets an
    // entry with a missing root.
    static VellumVerInfoFile::Entry entry(const std::string& app, const std::string& id)
    {
        return {{"Version", "0.90.0"},
                {"RootPath", app + "/Vellum"},
                {"LibraryID", id},
                {"LastUpdate", "2026-01-01 00:00:00"}};
    }
    std::vector<std::string> ids(const VellumVerInfoFile& file) const
    {
        std::vector<std::string> out;
        // A registry that cannot be read counts as empty here, so tests that care about the
        // difference ask GetAllVerInfo directly. value_or returns by value, which keeps the
        // entries alive for the whole loop.
        for (const auto& [id, value] : file.GetAllVerInfo().value_or(VellumVerInfoFile::AllEntries{}))
            out.push_back(id);
        return out;
    }

    TestBundle m_bundle;
};

} // namespace

TEST_F(VerInfoFileTest, ConstructionCreatesThePlainRegistryOnly)
{
    // The custom name is appended to the base name without a separator. Constructing this object
    // creates the plain registry file, not its own.
    VellumVerInfoFile custom(std::string("Acme"));
    EXPECT_EQ(custom.GetFilePath(), m_bundle.configHome() + "/com.vellum.VellumDesktopAcme.settings.plist");
    EXPECT_TRUE(QNUtil::fileExists(m_bundle.configHome() + "/com.vellum.VellumDesktop.settings.plist"));
    EXPECT_FALSE(QNUtil::fileExists(custom.GetFilePath())) << "a custom registry comes with its first write";
    EXPECT_TRUE(custom.SetVerInfo("A", entry(makeApp("a"), "A")));
    EXPECT_TRUE(QNUtil::fileExists(custom.GetFilePath()));
}

TEST_F(VerInfoFileTest, OneEntryPerRootPath)
{
    VellumVerInfoFile file;
    const std::string first = makeApp("first");
    const std::string second = makeApp("second");
    file.SetVerInfo("A", entry(first, "A"));
    file.SetVerInfo("B", entry(second, "B"));
    EXPECT_EQ(ids(file), (std::vector<std::string>{"A", "B"}));

    // C names the same root as A, so A goes, while B with its different root stays.
    file.SetVerInfo("C", entry(first, "C"));
    EXPECT_EQ(ids(file), (std::vector<std::string>{"B", "C"})) << "re-registering drops the old ID";
    EXPECT_EQ(file.GetLibraryIDFromRootPath(first + "/Vellum"), "C");
    // An unknown root gives an empty string, not an empty optional.
    EXPECT_EQ(file.GetLibraryIDFromRootPath("/nowhere"), "");
}

TEST_F(VerInfoFileTest, StaleEntriesGoAtTheNextWrite)
{
    VellumVerInfoFile file;
    const std::string gone = makeApp("gone");
    file.SetVerInfo("0", entry(gone, "0"));
    // The entry being written is stored even though its own root is missing; only a later write or
    // clean-up removes it.
    file.SetVerInfo("G", entry(gone + "-other", "G")); // its root never existed
    file.SetVerInfo("K", VellumVerInfoFile::Entry{{"Version", "1"}});
    EXPECT_EQ(ids(file), (std::vector<std::string>{"0", "G", "K"})) << "an entry without RootPath removes nothing";
    // This entry has a RootPath, so the write also clears out the others: G, whose root was never
    // created, and K, which has none. Entry 0 stays because its folder still exists.
    file.SetVerInfo("H", entry(makeApp("h"), "H"));
    EXPECT_EQ(ids(file), (std::vector<std::string>{"0", "H"})) << "entries whose root is missing go";
    file.SetVerInfo("G", entry(gone + "-other", "G"));

    // Takes away the root of entry 0, so from here on only its key can keep it.
    QNUtil::removeFileIfExist(gone);
    file.CleanVerInfo();
    EXPECT_EQ(ids(file), (std::vector<std::string>{"0", "H"})) << "the entry keyed 0 is always kept by the clean-up";

    // The exemption for key 0 holds in CleanVerInfo alone. A normal write drops the entry, since
    // its root is now gone.
    file.SetVerInfo("N", entry(makeApp("new"), "N"));
    EXPECT_EQ(ids(file), (std::vector<std::string>{"H", "N"}));
}

TEST_F(VerInfoFileTest, MergeAndRemove)
{
    VellumVerInfoFile file;
    const std::string app = makeApp("app");
    file.SetVerInfo("A", entry(app, "A"));
    // Writes two keys over an entry of four: UserID is added, Version is replaced, and the others
    // keep their values.
    file.SetVerInfo("A", VellumVerInfoFile::Entry{{"UserID", "u1"}, {"Version", "0.91.0"}});
    const auto merged = file.GetVerInfo("A");
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->at("UserID"), "u1");
    EXPECT_EQ(merged->at("Version"), "0.91.0");
    EXPECT_EQ(merged->at("RootPath"), app + "/Vellum") << "keys not given stay";

    // Passing nullopt as the entry removes the ID.
    file.SetVerInfo("A", std::nullopt);
    EXPECT_FALSE(file.GetVerInfo("A"));
}

TEST_F(VerInfoFileTest, DamagedRegistryReadsEmptyAndIsRepaired)
{
    VellumVerInfoFile file;
    // Damaged in two ways: the tags are never closed, and A holds a string where an entry's
    // dictionary belongs.
    m_bundle.writeFile("xdg/com.vellum.VellumDesktop.settings.plist", "<plist><dict><key>A</key><string>flat</string>");
    EXPECT_FALSE(file.GetVerInfo("A"));
    EXPECT_FALSE(file.GetAllVerInfo());
    // The write starts from an empty registry, so B is the only entry afterwards.
    EXPECT_TRUE(file.SetVerInfo("B", entry(makeApp("b"), "B")));
    EXPECT_EQ(ids(file), (std::vector<std::string>{"B"}));

    // The parent folders do not exist and the write does not create them, so it returns false.
    file.SetFilePath(m_bundle.path() + "/no/such/folder/registry.plist");
    EXPECT_FALSE(file.SetVerInfo("C", entry(makeApp("c"), "C"))) << "a write failure is reported";
}

TEST(VerInfoDescription, OneLinePerKey)
{
    // The value with a space comes out in quotes and the plain word without; each line is indented
    // by four spaces and ends in a semicolon.
    EXPECT_EQ(VellumVerInfoFile::Describe({{"LibraryID", "abc"}, {"RootPath", "/a b/Vellum"}}),
              "{\n    LibraryID = abc;\n    RootPath = \"/a b/Vellum\";\n}");
}

TEST_F(VerInfoFileTest, RegistryIsReadableByItsOwnerOnly)
{
    auto modeOf = [](const std::string& path) {
        struct stat info { };
        // If stat fails the result is 07777, which can never equal 0600, so a file that is not
        // there fails the comparison.
        return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 07777u;
    };
    const std::string plain = VellumVerInfoFile::PathForCustomName(std::nullopt);
    {
        VellumVerInfoFile file;
        EXPECT_EQ(modeOf(plain), 0600u) << "a new registry";
        file.SetVerInfo("A", entry(makeApp("a"), "A"));
        EXPECT_EQ(modeOf(plain), 0600u) << "after a write";
    }
    // A registry an older version left readable by everyone is closed at the next use.
    ::chmod(plain.c_str(), 0644);
    // Construction alone is enough to bring an existing file back to 0600.
    VellumVerInfoFile again;
    EXPECT_EQ(modeOf(plain), 0600u);
    ::chmod(plain.c_str(), 0644);
    // The object already existed when the mode was loosened again, so this time the write itself
    // has to restore it.
    again.SetVerInfo("B", entry(makeApp("b"), "B"));
    EXPECT_EQ(modeOf(plain), 0600u);

    VellumVerInfoFile custom(std::string("Acme"));
    custom.SetVerInfo("C", entry(makeApp("c"), "C"));
    EXPECT_EQ(modeOf(custom.GetFilePath()), 0600u) << "a custom registry";
}
