/*
 * Runs the library's start-up steps against a test bundle and checks what they leave behind: file
 * modes, the recorded library ID and version entry, the owner and the debug mode. Each test
 * creates its TestBundle before calling LibraryStartup, so that the paths used fall inside it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "library/LibraryStartup.h"
#include "common/QNException.h"
#include "tests/support/TestBundle.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDBUtil.h"
#include "database/VellumDB_ContentsDBInfo.h"
#include "database/VellumDB_Identity.h"
#include "common/VellumUtilPath.h"
#include "common/VellumVerInfoFile.h"

namespace {

// Keeps the nine permission bits and drops the file type. A path that cannot be read leaves the
// struct zeroed, so the result 0 matches none of the expected modes.
mode_t modeOf(const std::string& path)
{
    struct stat info { };
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// Sets the account under the key aid in the identity database. It looks the key up first and then
// updates or inserts, so it serves both the first account and a later change from alice to bob.
void setUser(const std::string& user)
{
    VellumDB_Identity identity(*VellumUtil::GetFilePath(VellumUtil::IdentityDB));
    identity.OpenContents_DB();
    if (identity.SelectDataFromName("aid"))
        identity.UpdateData({"aid", user});
    else
        identity.InsertData({"aid", user});
}

} // namespace

TEST(LibraryStartup, FirstStartMakesAPrivateLibraryAndRecordsIt)
{
    TestBundle bundle;
    LibraryStartup::Run();
    const std::string root = bundle.path() + "/Vellum";
    EXPECT_EQ(modeOf(root), 0700u);
    EXPECT_EQ(modeOf(root + "/contents"), 0700u);
    EXPECT_EQ(modeOf(root + "/contents/contents"), 0600u) << "the library database";
    EXPECT_EQ(modeOf(root + "/config/identity"), 0600u) << "holds the access code";

    VellumDBUtil identity;
    identity.GetIdentityDBData();
    // The ID is dereferenced in the next line, so the test must stop here without one.
    ASSERT_TRUE(identity.libraryId);
    const auto entry = VellumVerInfoFile().GetVerInfo(*identity.libraryId);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->at("RootPath"), root);
    EXPECT_EQ(entry->at("Version"), "0.90.0");
    // No account has been set at this point, so the key's presence is checked and not its value.
    EXPECT_EQ(entry->count("UserID"), 1u);
}

// The first check made with an account stores it under aid in the library database; later checks
// compare against it. Once the identity database says bob, the check throws.
TEST(LibraryStartup, TheLibraryBelongsToOneUser)
{
    TestBundle bundle;
    LibraryStartup::Run(); // no account yet: nothing to check
    setUser("alice");
    LibraryStartup::CheckContentsDB();
    LibraryStartup::CheckContentsDB(); // the same user passes again

    VellumDB_ContentsDBInfo info(*VellumUtil::GetFilePath(VellumUtil::LibraryDB));
    info.OpenContents_DB();
    EXPECT_EQ(info.SelectDataFromName("aid")->value, std::optional<std::string>("alice"));

    setUser("bob");
    try {
        LibraryStartup::CheckContentsDB();
        FAIL() << "another user's library must be refused";
    } catch (const QNException& error) {
        EXPECT_EQ(error.name(), "VellumDesktopException");
        EXPECT_EQ(error.reason(), "VLErrCheckContentsDB") << "the test bundle has no catalog: the key itself";
    }
}

TEST(LibraryStartup, DebugMarkerBesideTheApplicationFolder)
{
    TestBundle bundle;
    // The application folder is named like an installed one so that its ".debug" twin can exist.
    const std::string app = bundle.path() + "/Vellum Test.app";
    bundle.writeFile("Vellum Test.app/Resources/.keep", "");
    bundle.writeFile("Vellum Test.debug", "");
    // Set before the start-up call so that the inner folder, not the bundle's root, counts as the
    // application folder.
    ScopedEnv bundlePath("VELLUM_BUNDLE", app);
    LibraryStartup::InitFolderAndDataBase();
    EXPECT_TRUE(VellumConfigFile().IsDebugMode());
}
