/*
 * Runs VellumDBStartup::InitDataBase on an empty folder, on an existing library and on one written
 * by the first version, and checks what it creates, keeps and converts. The helpers open new table
 * objects for each look, so they read the files as the last start left them. Download ids are
 * converted during a start and only if the identity database already holds a user id, so the order
 * of setUserId and InitDataBase decides the outcome.
 */
#include <gtest/gtest.h>

#include <regex>

#include "tests/unit/database/DatabaseFixture.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDBUtil.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsDBInfo.h"
#include "database/VellumDB_Identity.h"
#include "database/VellumDB_Label.h"
#include "common/VellumUtilFile.h"

namespace {

class VellumDBStartupTest : public DatabaseFixture {
protected:
    std::optional<VellumDB_labeltable> trashLabel()
    {
        VellumDB_Label labels(libraryPath());
        labels.OpenContents_DB();
        // Startup keeps the trash as an ordinary label row with this fixed id, so it can be found
        // whatever its displayed name is.
        return labels.SelectDataByColumn("label_id", "_TRASH_BOX");
    }
    std::vector<VellumDB_contentstable> allContents()
    {
        VellumDB_Contents contents(libraryPath());
        contents.OpenContents_DB();
        std::vector<VellumDB_contentstable> rows;
        contents.GetAllData(rows);
        return rows;
    }
    void setUserId(const std::string& userId)
    {
        VellumDB_Identity identity(identityPath());
        identity.OpenContents_DB();
        // The helper also runs before the first start, when the identity table does not exist yet;
        // on an existing table the call changes nothing that matters here.
        identity.CreateTable();
        // This is a plain insert and names are unique in the table, so a second call within one
        // test would raise.
        identity.InsertData({"aid", userId});
    }
};

TEST_F(VellumDBStartupTest, FirstStartOnAnEmptyFolderBuildsTheLibrary)
{
    // True reports that a new library was built; the starts on an existing library below return
    // false.
    EXPECT_TRUE(VellumDBStartup::InitDataBase());

    const std::string library = libraryPath();
    EXPECT_EQ(queryText(library, "SELECT value FROM db_info WHERE name='version'"), "6");
    for (const char* table : {"db_info", "library_contents", "library_contents_info", "library_contents_tag",
                              "library_label", "library_contents_sales", "library_sales"})
        EXPECT_EQ(queryInt(library, std::string("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='") +
                                        table + "'"),
                  1)
            << table;
    // Startup leaves this table out; it appears when VellumDB_UpdateContents::CreateTable is
    // called.
    EXPECT_EQ(queryInt(library, "SELECT COUNT(*) FROM sqlite_master WHERE name='update_contents'"), 0);

    const auto trash = trashLabel();
    ASSERT_TRUE(trash);
    EXPECT_EQ(trash->name, "VLMsgTrashBox") << "no catalog in this bundle: the key itself";
    EXPECT_EQ(trash->delete_flag, 0);
    EXPECT_EQ(trash->registerd, 0);
    EXPECT_TRUE(std::regex_match(*trash->last_modify, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));

    // The single row is the generated library id, which is why the user id and access code read as
    // absent below.
    EXPECT_EQ(queryInt(identityPath(), "SELECT COUNT(*) FROM library_identity"), 1);
    VellumDBUtil identity;
    identity.GetIdentityDBData();
    ASSERT_TRUE(identity.libraryId);
    EXPECT_TRUE(std::regex_match(*identity.libraryId, std::regex("[0-9a-f]{32}")));
    EXPECT_NE(queryText(identityPath(), "SELECT value FROM library_identity"), identity.libraryId)
        << "stored protected";
    EXPECT_EQ(identity.userId, std::nullopt);
    EXPECT_EQ(identity.accessCode, std::nullopt);
    EXPECT_EQ(queryInt(configPath(), "SELECT COUNT(*) FROM sqlite_master WHERE name='library_config'"), 1);
    EXPECT_EQ(VellumDBUtil::GetDBInfoTableData_LastSyncDate(), std::nullopt);
}

TEST_F(VellumDBStartupTest, SecondStartKeepsTheLibraryAndRenamesTheTrash)
{
    VellumDBStartup::InitDataBase();
    VellumDBUtil before;
    before.GetIdentityDBData();
    // With a user id present, conversion is possible, so the content below can stay unchanged only
    // because of its registerd flag.
    setUserId("user-1");
    {
        VellumDB_Contents contents(libraryPath());
        contents.OpenContents_DB();
        VellumDB_contentstable known;
        known.download_id = "known";
        known.registerd = 1;
        // An old date makes any touch visible, since converting a row also marks it as changed.
        known.last_modify = "2001-01-01 00:00:00";
        contents.InsertData(known);
    }

    EXPECT_FALSE(VellumDBStartup::InitDataBase(VellumDBStartup::DefaultPaths(), "Trash"));
    VellumDBUtil after;
    after.GetIdentityDBData();
    EXPECT_EQ(after.libraryId, before.libraryId);
    EXPECT_EQ(trashLabel()->name, "Trash");
    // The first start stored the trash under its message key; a count of 1 shows that the new name
    // went into that row and not into a second label.
    EXPECT_EQ(queryInt(libraryPath(), "SELECT COUNT(*) FROM library_label"), 1);
    EXPECT_EQ(queryText(libraryPath(), "SELECT value FROM db_info WHERE name='version'"), "6");
    const auto rows = allContents();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].download_id, "known") << "registered contents are not upgraded";
    EXPECT_EQ(rows[0].last_modify, "2001-01-01 00:00:00");
}

// A library written by the first version: no db_info, library_contents without the six later
// columns. Read as it is, then brought up to date at start.
TEST_F(VellumDBStartupTest, OldLibraryGainsColumnsAndGlobalDownloadIDs)
{
    const std::string library = libraryPath();
    // The rows have no last_modify, and one of them is flagged as deleted, so the checks below can
    // tell what the upgrade filled in and whether it skips deleted contents.
    execSql(library,
            "CREATE TABLE library_contents(id INTEGER PRIMARY KEY AUTOINCREMENT,contents_id TEXT,download_id TEXT,"
            "original_file_name TEXT,file_name TEXT,file_type TEXT,last_modify TEXT,delete_flag INTEGER,"
            "file_size INTEGER);"
            "INSERT INTO library_contents(contents_id,download_id,file_name,file_type,delete_flag,file_size) "
            "VALUES('c1','dl-1','a.pdf','1',0,1234),('c2','dl-2','b.pdf','1',1,99);");
    {
        // CreateTable is left out on purpose of the check: it would add the missing columns, and
        // the old layout could no longer be read.
        VellumDB_Contents contents(library);
        contents.OpenContents_DB();
        EXPECT_EQ(contents.GetDBVersion(), 1);
        const auto old = contents.SelectDataFromID(1);
        ASSERT_TRUE(old);
        EXPECT_EQ(old->contents_id, "c1");
        // The file holds 1234, but a library without db_info counts as version 1, so the column is
        // not read. After the start the same row gives 1234.
        EXPECT_EQ(old->file_size, 0) << "read only from version 3";
        EXPECT_EQ(old->contents_url, "");
        EXPECT_EQ(old->thumb_url, "");
        EXPECT_EQ(old->last_modify, std::nullopt);
    }
    // The user id has to be there before the start, otherwise the download ids would stay as they
    // are.
    setUserId("user-1");

    EXPECT_FALSE(VellumDBStartup::InitDataBase(VellumDBStartup::DefaultPaths(), "Trash"));

    const auto rows = allContents();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].download_id, VellumUtil::ConvertDownloadID("dl-1", "user-1"));
    // This row has delete_flag 1 and is converted all the same.
    EXPECT_EQ(rows[1].download_id, VellumUtil::ConvertDownloadID("dl-2", "user-1"));
    for (const auto& row : rows) {
        EXPECT_TRUE(std::regex_match(*row.download_id, std::regex("[0-9a-f]{32}")));
        // The flag records that the conversion is done. Without it the next start would convert
        // the already converted id once more, and it would no longer match the original download.
        EXPECT_EQ(row.global_id, 1);
        EXPECT_EQ(row.registerd, 0);
        EXPECT_EQ(row.recycle, 0);
        // The upgrade adds the column without a value for old rows, so it now reads as absent.
        EXPECT_EQ(row.contents_url, std::nullopt);
        EXPECT_TRUE(row.last_modify) << "marked changed";
    }
    EXPECT_EQ(rows[0].file_size, 1234);
    EXPECT_EQ(rows[1].delete_flag, 1);

    // Converted rows keep their global ID on the next start.
    VellumDBStartup::InitDataBase(VellumDBStartup::DefaultPaths(), "Trash");
    EXPECT_EQ(allContents()[0].download_id, rows[0].download_id);
}

TEST_F(VellumDBStartupTest, DownloadIDsWaitForAUserID)
{
    VellumDBStartup::InitDataBase();
    {
        VellumDB_Contents contents(libraryPath());
        contents.OpenContents_DB();
        VellumDB_contentstable c;
        c.download_id = "dl-1";
        contents.InsertData(c);
    }
    // No user id is known yet, so this start must leave both the id and global_id alone; a flag
    // set too early would keep the row from being converted later.
    VellumDBStartup::InitDataBase();
    EXPECT_EQ(allContents()[0].download_id, "dl-1");
    EXPECT_EQ(allContents()[0].global_id, 0);

    setUserId("user-1");
    VellumDBStartup::InitDataBase();
    // The start after the user id arrives catches up on the waiting row, with the same result as a
    // direct conversion of "dl-1".
    EXPECT_EQ(allContents()[0].download_id, VellumUtil::ConvertDownloadID("dl-1", "user-1"));
}

} // namespace
