// A library database fetched from cloud storage is read, never written, and refused when it is
// damaged or holds what a library never holds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/unit/database/DatabaseFixture.h"
#include "database/VellumDB_CloudCopy.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsDBInfo.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsTag.h"
#include "database/VellumDB_Label.h"
#include "tests/support/FileContents.h"

namespace {

// Builds the copy through the ordinary table classes, so its schema is the one the library itself
// creates. Tests then change the file at m_copy directly and open it through VellumDB_CloudCopy.
class VellumDBCloudCopy : public DatabaseFixture {
protected:
    // A library of schema version 6: two contents, one registered, one labelled and not.
    void SetUp() override
    {
        m_copy = m_dir.file("contents_s3");
        VellumDB_ContentsDBInfo info(m_copy);
        info.OpenContents_DB();
        info.CreateTable();
        // The version decides what a reader returns: at 6 the registration marks are honoured,
        // below 6 they are ignored.
        info.InsertData({"version", "6"});
        VellumDB_Contents contents(m_copy);
        contents.OpenContents_DB();
        contents.CreateTable();
        VellumDB_ContentsInfo infos(m_copy);
        infos.OpenContents_DB();
        infos.CreateTable();
        VellumDB_ContentsTag tags(m_copy);
        tags.OpenContents_DB();
        tags.CreateTable();
        VellumDB_Label labels(m_copy);
        labels.OpenContents_DB();
        labels.CreateTable();
        // The two labels also differ in their last field, 0 here and 1 below; at version 6 only
        // this one is returned.
        labels.InsertData({"novels0000000001", "Novels", "2026-01-01 00:00:00", 0, 0});
        labels.InsertData({"comics0000000002", "Comics", "2026-01-01 00:00:00", 0, 1});
        for (int n = 1; n <= 2; ++n) {
            VellumDB_contentstable row;
            row.contents_id = "c" + std::to_string(n);
            row.download_id = "d" + std::to_string(n);
            row.file_name = "f" + std::to_string(n);
            row.file_type = "1";
            row.last_modify = "2026-01-0" + std::to_string(n) + " 00:00:00";
            // 0 marks the content as not yet registered, so content 1 is the one a version 6 read
            // returns.
            row.registerd = n == 1 ? 0 : 1;
            row.global_id = 1;
            const auto id = contents.InsertData(row);
            VellumDB_contentsinfotable record;
            // The info and tag rows carry the id that the contents insert returned; it is what
            // joins title and label to their content.
            record.id = id;
            record.title = "Title " + std::to_string(n);
            infos.InsertData(record);
            tags.InsertData({id, n == 1 ? "novels0000000001" : "comics0000000002"});
        }
    }

    // The whole file as bytes, so that comparing two snapshots shows a write anywhere in it.
    std::string bytes() const { return readFile(m_copy); }

    // Overwrites the header of the b-tree page that holds `table`.
    void damageTable(const std::string& table)
    {
        const int root = queryInt(m_copy, "SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'");
        const int pageSize = queryInt(m_copy, "PRAGMA page_size");
        // Page 1 begins with the database header rather than a b-tree header, so it must not be
        // the target. A failed assertion leaves only this helper, not the calling test.
        ASSERT_GT(root, 1);
        // Opening for both reading and writing keeps the existing content; an output-only stream
        // would empty the file.
        std::fstream file(m_copy, std::ios::in | std::ios::out | std::ios::binary);
        // SQLite numbers pages from 1, so page 5 with 4096-byte pages starts at 4 * 4096 = 16384.
        file.seekp(static_cast<std::streamoff>(root - 1) * pageSize);
        // 0xff is not a valid b-tree page type, and eight bytes cover the full header of a leaf
        // page.
        file.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
    }

    std::string m_copy;
};

} // namespace

TEST_F(VellumDBCloudCopy, ReadsWhatRegistrationNeedsAndLeavesTheFileAsItWas)
{
    const std::string before = bytes();
    // Taken before the copy is opened; together with the bytes it would reveal even a write that
    // put back the same content.
    const auto modified = std::filesystem::last_write_time(m_copy);
    VellumDB_CloudCopy copy(m_copy);
    ASSERT_TRUE(copy.IsLibraryDatabase());
    const RegistrationRows rows = copy.ReadRegistrationRows();
    EXPECT_EQ(rows.version, 6);
    ASSERT_EQ(rows.contents.size(), 1u) << "only the unregistered content";
    EXPECT_EQ(rows.contents[0].row.download_id, "d1");
    EXPECT_EQ(rows.contents[0].row.last_modify, "2026-01-01 00:00:00");
    ASSERT_TRUE(rows.contents[0].info);
    EXPECT_EQ(rows.contents[0].info->title, "Title 1");
    ASSERT_TRUE(rows.contents[0].label);
    EXPECT_EQ(rows.contents[0].label->name, "Novels");
    ASSERT_EQ(rows.labels.size(), 1u);
    EXPECT_EQ(rows.labels[0].label_id, "novels0000000001");
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(std::filesystem::last_write_time(m_copy), modified);
    // A rollback journal beside the file would be a sign that a write had been started.
    EXPECT_FALSE(std::filesystem::exists(m_copy + "-journal"));

    // Below version 6 every content and label is registered.
    execSql(m_copy, "UPDATE db_info SET value = '5' WHERE name = 'version'");
    // A new object reads the changed version; both contents and both labels now come back,
    // whatever their marks say.
    VellumDB_CloudCopy old(m_copy);
    ASSERT_TRUE(old.IsLibraryDatabase());
    const RegistrationRows all = old.ReadRegistrationRows();
    EXPECT_EQ(all.contents.size(), 2u);
    EXPECT_EQ(all.labels.size(), 2u);
}

TEST_F(VellumDBCloudCopy, RefusesWhatALibraryNeverHolds)
{
    // A case alters the file either by running sql or, when damage is set, by overwriting a page.
    struct Case {
        const char* what;
        const char* sql;
        bool damage;
    };
    const std::vector<Case> cases = {
        {"trigger",
         "CREATE TABLE sink(x); CREATE TRIGGER grow AFTER UPDATE ON library_contents BEGIN "
         "INSERT INTO sink SELECT a.id FROM library_contents a, library_contents b; END",
         false},
        {"view", "CREATE VIEW library_everything AS SELECT * FROM library_contents", false},
        {"virtual table", "CREATE VIRTUAL TABLE library_search USING fts5(title)", false},
        {"generated column", "ALTER TABLE library_contents_info ADD COLUMN shout TEXT AS (upper(title)) VIRTUAL",
         false},
        {"damaged page", "", true},
    };
    const std::string pristine = bytes();
    for (const auto& c : cases) {
        // Restores the intact file so that cases do not add up. The temporary stream is closed at
        // the end of this statement, before SQLite opens the file.
        std::ofstream(m_copy, std::ios::binary | std::ios::trunc) << pristine;
        if (*c.sql)
            execSql(m_copy, c.sql);
        if (c.damage)
            damageTable("library_label");
        // Taken after the alteration, so the comparison at the end covers only what the check
        // itself does.
        const std::string before = bytes();
        VellumDB_CloudCopy copy(m_copy);
        // Refusal is an exception, unlike the plain false given for a file that is no library at
        // all.
        try {
            copy.IsLibraryDatabase();
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const QNException& error) {
            EXPECT_EQ(error.name(), QNExceptionName::kDataBase) << c.what;
            EXPECT_EQ(error.userInfo().at("userinfo"), VellumDB_CloudCopy::kRefusalNote) << c.what;
            EXPECT_FALSE(error.reason().empty());
        }
        EXPECT_EQ(bytes(), before) << c.what;
    }
}

TEST_F(VellumDBCloudCopy, NoLibraryDatabaseIsToldApart)
{
    // Three files that are no library: text without a SQLite header, an empty file, which SQLite
    // takes as a database without tables, and a valid database with an unrelated table. Each must
    // give false rather than throw.
    std::ofstream(m_copy, std::ios::binary | std::ios::trunc) << std::string(5000, 'g');
    EXPECT_FALSE(VellumDB_CloudCopy(m_copy).IsLibraryDatabase());
    std::ofstream(m_copy, std::ios::binary | std::ios::trunc) << "";
    EXPECT_FALSE(VellumDB_CloudCopy(m_copy).IsLibraryDatabase());
    execSql(m_copy, "CREATE TABLE other(x)");
    EXPECT_FALSE(VellumDB_CloudCopy(m_copy).IsLibraryDatabase());
}

TEST_F(VellumDBCloudCopy, WorkIsBounded)
{
    // The LIMIT ends the recursion at 20000 rows, all unregistered. With the fixture's own
    // unregistered content the read returns 20001, which shows that default limits allow a large
    // library.
    execSql(m_copy,
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT 20000) "
            "INSERT INTO library_contents(contents_id, download_id, registerd) SELECT 'c', 'bulk' || x, 0 FROM n");
    {
        VellumDB_CloudCopy copy(m_copy);
        ASSERT_TRUE(copy.IsLibraryDatabase());
        EXPECT_EQ(copy.ReadRegistrationRows().contents.size(), 20001u);
    }
    {
        VellumDBDetail::DatabaseConnection::WorkLimits limits;
        // Far too small for 20001 contents, so the budget must run out during the check or the
        // read.
        limits.maxSteps = 50000;
        VellumDB_CloudCopy copy(m_copy, limits);
        // The check of the whole file counts too; whichever step spends the budget refuses.
        auto readAll = [&copy] {
            if (copy.IsLibraryDatabase())
                copy.ReadRegistrationRows();
        };
        EXPECT_DB_EXCEPTION(readAll(), SQLITE_INTERRUPT, std::string(VellumDB_CloudCopy::kRefusalNote));
    }
    {
        // Set before any work starts, so the test does not depend on timing. The limits hold only
        // its address, so it is declared ahead of the copy and outlives it.
        std::atomic<bool> cancel = true;
        VellumDBDetail::DatabaseConnection::WorkLimits limits;
        limits.cancel = &cancel;
        VellumDB_CloudCopy copy(m_copy, limits);
        try {
            copy.IsLibraryDatabase();
            copy.ReadRegistrationRows();
            ADD_FAILURE() << "not cancelled";
        } catch (const QNException& error) {
            EXPECT_TRUE(error.isCancel()) << error.reason();
        }
    }
    // One value larger than a library ever stores is refused, not loaded.
    execSql(m_copy, "UPDATE library_contents_info SET title = hex(zeroblob(1000000)) WHERE id = 1");
    // hex() writes two digits per byte, so the title is now 2,000,000 characters long. The file
    // still passes as a library database; the refusal comes when the rows are read.
    VellumDB_CloudCopy copy(m_copy);
    ASSERT_TRUE(copy.IsLibraryDatabase());
    EXPECT_DB_EXCEPTION(copy.ReadRegistrationRows(), SQLITE_TOOBIG, std::string(VellumDB_CloudCopy::kRefusalNote));
}

// A connection to a file from outside never runs what its schema asks for and cannot write.
TEST_F(VellumDBCloudCopy, UntrustedConnectionIsReadOnlyAndInterruptsEndlessWork)
{
    VellumDBDetail::DatabaseConnection::WorkLimits limits;
    // The query below has no LIMIT and would never finish, so this time limit is what ends it.
    limits.maxTime = std::chrono::milliseconds(200);
    VellumDBDetail::DatabaseConnection connection(m_copy);
    sqlite3* db = connection.OpenUntrusted(limits);
    EXPECT_NE(sqlite3_exec(db, "DELETE FROM library_label", nullptr, nullptr, nullptr), SQLITE_OK);
    // Counted separately by path, to show that the refused DELETE left both labels in place.
    EXPECT_EQ(queryInt(m_copy, "SELECT count(*) FROM library_label"), 2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sqlite3_exec(db, "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n",
                           nullptr, nullptr, nullptr),
              SQLITE_INTERRUPT);
    EXPECT_TRUE(connection.workLimitReached());
    // Much looser than the 200 ms limit, so a slow machine passes while a limit that fails to act
    // does not.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
