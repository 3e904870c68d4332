// The identity database under this installation's own key: what it protects, the change of key
// of an older library, a library brought from another computer, and the two places the access
// code can live (the keyring, else the database).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

#include "database/AccessCodeKeyring.h"
#include "common/CustomFile.h"
#include "tests/unit/database/DatabaseFixture.h"
#include "database/IdentityAccessCode.h"
#include "common/InstallationKey.h"
#include "common/QNUtilCodec.h"
#include "tests/support/TestSecretService.h"
#include "database/VellumDBCipher.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDBUtil.h"
#include "database/VellumDB_ContentsDBInfo.h"
#include "database/VellumDB_Identity.h"

namespace {

// Compares two views of the same identity database: stored() reads the enciphered column as it
// lies on disk, while identity() goes through the program's own classes. start() runs the real
// startup between them, so a test can prepare rows, start, and see both what the file holds and
// what the program makes of it.
class IdentityProtectionTest : public DatabaseFixture {
protected:
    VellumDBStartup::Paths paths() const { return {libraryPath(), identityPath(), configPath()}; }
    void start() { VellumDBStartup::InitDataBase(paths(), "Trash"); }

    std::optional<std::string> stored(const std::string& name) const
    {
        // The name is pasted straight into the SQL, which works because callers pass short fixed
        // names without quotes.
        return queryText(identityPath(), "SELECT value FROM library_identity WHERE name='" + name + "'");
    }
    // Writes the identity rows as a version enciphering them under `key` did.
    void writeIdentityUnder(VellumDBCipher& key, const std::map<std::string, std::string>& rows) const
    {
        // Tests call this before the first start, when nothing has made the table yet.
        execSql(identityPath(),
                "CREATE TABLE IF NOT EXISTS library_identity(name TEXT PRIMARY KEY,value TEXT NOT NULL)");
        // The stored form is hexadecimal text, so it can stand between SQL quotes as it is.
        for (const auto& [name, value] : rows)
            execSql(identityPath(),
                    "INSERT INTO library_identity VALUES('" + name + "','" + *key.Encrypt(value) + "')");
    }
    VellumDBUtil identity() const
    {
        // A new object each time, so the values come from the file and not from an earlier
        // reading.
        VellumDBUtil util;
        util.GetIdentityDBData(identityPath());
        return util;
    }
    static unsigned modeOf(const std::string& path)
    {
        struct stat info { };
        // A failed stat gives 07777, which cannot pass for 0600.
        return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 07777u;
    }

    // 32 lowercase hexadecimal digits, the same form as the IDs that startup generates.
    static constexpr const char* kLibraryId = "0123456789abcdef0123456789abcdef";
};

TEST_F(IdentityProtectionTest, IdentityValuesDoNotOpenWithTheDistributionKey)
{
    start();
    {
        // The inner block ends the table object's life before the raw queries below look at the
        // file.
        VellumDB_Identity table(identityPath());
        table.OpenContents_DB();
        table.InsertData({"aid", "user-1"});
        table.InsertData({"ac", "code-1"});
    }
    // Without an argument the cipher works under the distribution's key; given Base16 text it
    // works under that key instead.
    VellumDBCipher distribution;
    VellumDBCipher installation(InstallationKey::Base16());
    // The test never writes lid itself, so finding it shows that startup stored a library ID.
    for (const char* name : {"lid", "aid", "ac"}) {
        ASSERT_TRUE(stored(name)) << name;
        // Decrypting under the wrong key yields nullopt and not garbled text, which is what lets
        // these tests tell the two keys apart.
        EXPECT_EQ(distribution.Decrypt(stored(name)), std::nullopt) << name;
        EXPECT_TRUE(installation.Decrypt(stored(name))) << name;
    }
    const auto util = identity();
    EXPECT_EQ(util.userId, "user-1");
    EXPECT_EQ(util.accessCode, "code-1");

    // The key: random, private, in the user's configuration, not in the library.
    EXPECT_EQ(InstallationKey::Path(), m_dir.path() + "/xdg/vellum/identity.key");
    EXPECT_EQ(modeOf(InstallationKey::Path()), 0600u);
    // 64 hexadecimal digits stand for a key of 32 bytes.
    EXPECT_TRUE(std::regex_match(InstallationKey::Base16(), std::regex("[0-9a-f]{64}")));
    EXPECT_NE(InstallationKey::Base16(), CustomFile::GetAtRestKey());

    // The values that travel with the library database keep the distribution's key.
    VellumDB_ContentsDBInfo info(libraryPath());
    info.OpenContents_DB();
    info.InsertData({"aid", "user-1"});
    // Whoever opens the library database on another computer can still read this value, and the
    // test of a library brought from elsewhere depends on that.
    EXPECT_EQ(distribution.Decrypt(queryText(libraryPath(), "SELECT value FROM db_info WHERE name='aid'")), "user-1");
}

TEST_F(IdentityProtectionTest, EachInstallationMakesItsOwnKeyOnceAndKeepsIt)
{
    // There is no key file yet in this test's configuration folder, so the first request creates
    // it.
    const std::string first = InstallationKey::Base16();
    EXPECT_EQ(InstallationKey::Base16(), first) << "made once";
    ::chmod(InstallationKey::Path().c_str(), 0644);
    // Asking for the key is what puts the permissions right, and the key itself must not change in
    // the process.
    EXPECT_EQ(InstallationKey::Base16(), first);
    EXPECT_EQ(modeOf(InstallationKey::Path()), 0600u) << "a key file open to others is closed again";

    // A different configuration folder plays the part of another user. The key remembered for the
    // first folder must not be handed out for the second.
    ScopedEnv otherUser("XDG_CONFIG_HOME", m_dir.path() + "/other-xdg");
    EXPECT_NE(InstallationKey::Base16(), first);
}

// The key is asked for on every database operation, so it is remembered; a file changed on disk
// (written in place, or replaced) is read again.
TEST_F(IdentityProtectionTest, AKeyFileChangedOnDiskIsReadAgain)
{
    // Called for its effect: the folder and the key file must exist before the test can overwrite
    // the file.
    InstallationKey::Base16();
    // Without its line end: a change within the file system's clock tick shows in the size.
    const std::string inPlace(64, 'a');
    // The temporary stream is destroyed at the end of the statement, so the text is written out
    // before the key is asked for again.
    std::ofstream(InstallationKey::Path(), std::ios::trunc) << inPlace;
    EXPECT_EQ(InstallationKey::Base16(), inPlace);

    const std::string replacement(64, 'b');
    const std::string beside = InstallationKey::Path() + ".new";
    std::ofstream(beside) << replacement << "\n";
    ::chmod(beside.c_str(), 0600);
    // Renaming puts a different file in the key's place in one step, whereas the case above
    // changed the contents of the same file.
    ASSERT_EQ(std::rename(beside.c_str(), InstallationKey::Path().c_str()), 0);
    EXPECT_EQ(InstallationKey::Base16(), replacement);
}

TEST_F(IdentityProtectionTest, DamagedKeyFileIsReportedAndLeftAlone)
{
    // Creates a valid key first, so that the damage below happens to a file that is already known
    // and remembered.
    InstallationKey::Base16();
    std::ofstream(InstallationKey::Path(), std::ios::trunc) << "not a key\n";
    try {
        InstallationKey::Base16();
        ADD_FAILURE() << "no exception";
    } catch (const QNException& e) {
        EXPECT_EQ(e.name(), "QNOSErrorException");
        // The reason has to name the file, so that a user can find it.
        EXPECT_NE(e.reason().find(InstallationKey::Path()), std::string::npos) << e.reason();
    }
    // Reads the file directly, because asking for the key would only throw again.
    std::ifstream in(InstallationKey::Path());
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "not a key") << "replacing the key would lose what it protects";
}

TEST_F(IdentityProtectionTest, OlderLibraryIsReencipheredAtItsFirstStart)
{
    // An identity database and a library written under the distribution's key, as before.
    VellumDBCipher distribution;
    writeIdentityUnder(distribution, {{"lid", kLibraryId}, {"aid", "user-1"}, {"ac", "code-1"}});
    // A copy of the enciphered text, kept to show afterwards that the row was really rewritten.
    const std::string before = *stored("ac");
    start();

    for (const char* name : {"lid", "aid", "ac"}) {
        // Startup must leave no value behind that the distribution's key still opens, the library
        // ID and user ID included.
        EXPECT_EQ(distribution.Decrypt(stored(name)), std::nullopt) << name << " left under the old key";
        EXPECT_TRUE(std::regex_match(*stored(name), std::regex("[0-9a-f]+"))) << "the same stored form";
    }
    EXPECT_NE(*stored("ac"), before);
    const auto util = identity();
    EXPECT_EQ(util.libraryId, kLibraryId);
    EXPECT_EQ(util.userId, "user-1");
    EXPECT_EQ(util.accessCode, "code-1");

    // The values are now under the installation's key. This start has to recognise that and leave
    // the identity readable as before.
    start(); // a second start changes nothing
    EXPECT_EQ(identity().libraryId, kLibraryId);
    EXPECT_EQ(identity().accessCode, "code-1");
}

// An installation key file and identity values of the released forms (64 lowercase hexadecimal
// digits and a line end; values as VellumDBCipher stores them under that key) open as they are:
// any change of either form would lose users' identities.
TEST_F(IdentityProtectionTest, AnIdentityUnderAKeyFileOfTheReleasedFormOpens)
{
    const std::string key = "8c2e5f0a91d34b67a0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a697";
    // These values are fixed text and not made with Encrypt here. A round trip through the current
    // cipher would still succeed after a change of the stored form, while these would stop
    // opening.
    const std::map<std::string, std::string> rows = {
        {"lid", "404142434445464748494a4baa039a4ca376bb7bae594e73c34717520d43a27da9caca0a88b4dc6abbf92e787a413a698fa4b5"
                "03f2ad553e207b13d8"},
        {"aid", "505152535455565758595a5bd2d461e0fdb54ee7e8cb92d0129c8635ca37c4cf9424"},
        {"ac", "606162636465666768696a6beb1e4aca72c62d5334ae6c7fc1f0c118edadeadc8937"},
    };
    // The key file must be in place before anything asks for the key, or a new one would be made
    // and the rows below could not be opened. Path() can be called beforehand.
    std::filesystem::create_directories(std::filesystem::path(InstallationKey::Path()).parent_path());
    ::chmod(std::filesystem::path(InstallationKey::Path()).parent_path().c_str(), 0700);
    std::ofstream(InstallationKey::Path()) << key << "\n";
    ::chmod(InstallationKey::Path().c_str(), 0600);
    execSql(identityPath(), "CREATE TABLE library_identity(name TEXT PRIMARY KEY,value TEXT NOT NULL)");
    for (const auto& [name, value] : rows)
        execSql(identityPath(), "INSERT INTO library_identity VALUES('" + name + "','" + value + "')");

    start();
    EXPECT_EQ(InstallationKey::Base16(), key);
    const auto util = identity();
    EXPECT_EQ(util.libraryId, kLibraryId);
    EXPECT_EQ(util.userId, "user-7");
    EXPECT_EQ(util.accessCode, "code-7");
    // Beyond opening, each row must be the same text as before: a start does not encipher again
    // what already opens under the installation's key.
    for (const auto& [name, value] : rows)
        EXPECT_EQ(stored(name), value) << name << ": kept as it was";
}

TEST_F(IdentityProtectionTest, LibraryFromAnotherComputerAsksForTheAccessCodeAgain)
{
    // The identity database came along, the other computer's key did not.
    VellumDBCipher otherComputer(QNUtil::base16enc(VellumDBCipher::RandomBytes(32)));
    writeIdentityUnder(otherComputer, {{"lid", kLibraryId}, {"aid", "user-1"}, {"ac", "code-1"}});
    VellumDB_ContentsDBInfo info(libraryPath());
    info.OpenContents_DB();
    // Startup has not run yet, so the test creates the table itself before inserting.
    info.CreateTable();
    info.InsertData({"aid", "user-1"}); // the library database knows its owner

    // Values that cannot be opened are an expected state and must not stop the program from
    // starting.
    ASSERT_NO_THROW(start());
    const auto util = identity();
    // An ASSERT, because the ID is dereferenced in the next check.
    ASSERT_TRUE(util.libraryId);
    EXPECT_TRUE(std::regex_match(*util.libraryId, std::regex("[0-9a-f]{32}")));
    EXPECT_NE(util.libraryId, kLibraryId) << "a new installation gets its own library ID";
    EXPECT_EQ(util.userId, "user-1") << "taken from the library database";
    EXPECT_EQ(util.accessCode, std::nullopt) << "asked for again";
}

TEST_F(IdentityProtectionTest, WithoutAKeyringTheAccessCodeIsKeptInTheDatabase)
{
    start();
    VellumDB_Identity table(identityPath());
    table.OpenContents_DB();
    // The fixture removes the session bus address from the environment, so no keyring can be
    // reached.
    EXPECT_FALSE(AccessCodeKeyring::IsAvailable());
    IdentityAccessCode::Write(table, kLibraryId, "code-1");
    EXPECT_TRUE(stored("ac"));
    EXPECT_EQ(IdentityAccessCode::Read(table, kLibraryId), "code-1");
    // The second write replaces the first code, and the next line reads it through the normal
    // identity lookup instead of IdentityAccessCode.
    IdentityAccessCode::Write(table, kLibraryId, "code-2");
    EXPECT_EQ(identity().accessCode, "code-2");
}

// The same against a real Secret Service: gnome-keyring-daemon on a D-Bus of the test's own.
class IdentityKeyringTest : public DatabaseFixture {
protected:
    // Skipping in SetUp keeps the test body from running, so a machine without a Secret Service
    // reports these tests as skipped and not as failed.
    void SetUp() override
    {
        auto& service = TestSecretService::Shared();
        if (!service.started())
            GTEST_SKIP() << "no Secret Service for this test: " << service.failure();
        // Overrides the fixture's removal of the bus address. As a member of the derived class it
        // is destroyed before the base class's own setting, so the two are undone in reverse
        // order.
        m_bus = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", service.address());
        // The keyring answers once the daemon has made the login keyring.
        for (int i = 0; i < 100 && !AccessCodeKeyring::IsAvailable(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The loop above tries up to 100 times with 100 ms between tries, about ten seconds of
        // waiting, and ends early once the keyring answers.
        if (!AccessCodeKeyring::IsAvailable())
            GTEST_SKIP() << "the Secret Service did not come up";
    }
    VellumDBStartup::Paths paths() const { return {libraryPath(), identityPath(), configPath()}; }
    std::optional<std::string> stored(const std::string& name) const
    {
        return queryText(identityPath(), "SELECT value FROM library_identity WHERE name='" + name + "'");
    }
    std::unique_ptr<ScopedEnv> m_bus;
};

TEST_F(IdentityKeyringTest, AccessCodeIsKeptInTheKeyringUnderTheLibraryID)
{
    VellumDBStartup::InitDataBase(paths(), "Trash");
    VellumDBUtil before;
    before.GetIdentityDBData(identityPath());
    // Startup generated this ID. It is needed here because the keyring files the code under it.
    const std::string libraryId = *before.libraryId;

    VellumDB_Identity table(identityPath());
    table.OpenContents_DB();
    IdentityAccessCode::Write(table, libraryId, "keyring-code-1");
    EXPECT_EQ(stored("ac"), std::nullopt) << "nothing of the code in the database";
    EXPECT_EQ(AccessCodeKeyring::Lookup(libraryId), "keyring-code-1");
    // A fresh object reads the identity again, and the code now has to come from the keyring,
    // since the database has no row for it.
    VellumDBUtil after;
    after.GetIdentityDBData(identityPath());
    EXPECT_EQ(after.accessCode, "keyring-code-1");

    IdentityAccessCode::Write(table, libraryId, "keyring-code-2");
    EXPECT_EQ(AccessCodeKeyring::Lookup(libraryId), "keyring-code-2");
    // Codes are looked up by library ID, so a different ID finds nothing even in the same keyring.
    EXPECT_EQ(AccessCodeKeyring::Lookup("another-library"), std::nullopt);
    // The service is shared between tests, so the entry is removed here. The read that follows
    // shows that no copy is left in the database to fall back on.
    AccessCodeKeyring::Clear(libraryId);
    EXPECT_EQ(IdentityAccessCode::Read(table, libraryId), std::nullopt);
}

TEST_F(IdentityKeyringTest, CodeOfAnOlderLibraryMovesIntoTheKeyring)
{
    const std::string libraryId = "fedcba9876543210fedcba9876543210";
    VellumDBCipher distribution;
    execSql(identityPath(), "CREATE TABLE library_identity(name TEXT PRIMARY KEY,value TEXT NOT NULL)");
    // The rows are written under the distribution's key before the first start, access code
    // included.
    for (const auto& [name, value] :
         std::map<std::string, std::string>{{"lid", libraryId}, {"aid", "user-1"}, {"ac", "old-code-1"}})
        execSql(identityPath(),
                "INSERT INTO library_identity VALUES('" + name + "','" + *distribution.Encrypt(value) + "')");

    // One start does both steps: it changes the key of the values that stay, and moves the access
    // code out of the database.
    VellumDBStartup::InitDataBase(paths(), "Trash");
    EXPECT_EQ(stored("ac"), std::nullopt);
    // The code is filed under the library's existing ID, which therefore has to survive the change
    // of key.
    EXPECT_EQ(AccessCodeKeyring::Lookup(libraryId), "old-code-1");
    VellumDBUtil util;
    util.GetIdentityDBData(identityPath());
    EXPECT_EQ(util.libraryId, libraryId);
    EXPECT_EQ(util.userId, "user-1");
    EXPECT_EQ(util.accessCode, "old-code-1");
    // Removes the entry from the shared service, which goes on after this test.
    AccessCodeKeyring::Clear(libraryId);
}

} // namespace
