/*
 * Checks behaviour the table classes share: opening, version lookup, catalogue queries, error
 * reports, column upgrades and the repair of a half-written registration. Startup is not run here,
 * so each test creates the tables it needs with execSql or CreateTable and can set up states a
 * normal start would not leave. Failed writes surface as QNException with SQLite's result code,
 * while lookups on missing tables or unknown columns give empty results.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "tests/unit/database/DatabaseFixture.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsDBInfo.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsTag.h"
#include "database/VellumDB_Identity.h"

namespace {

class VellumDBCore : public DatabaseFixture { };

TEST_F(VellumDBCore, OpeningAFileThatCannotBeCreatedRaisesWithCodeZero)
{
    // SQLite creates a missing file but not a missing folder, so the open fails. The constructor
    // stands outside the try block because it only takes the path.
    VellumDB_Contents contents(m_dir.file("missing-folder/contents"));
    try {
        contents.OpenContents_DB();
        FAIL() << "opened";
    } catch (const QNException& e) {
        EXPECT_EQ(e.name(), "VellumDataBaseException");
        // The code is 0 and not SQLite's own result, so callers have to recognise a failed open by
        // its name and reason.
        EXPECT_EQ(e.code(), 0);
        EXPECT_EQ(e.reason(), "Could not open the database");
        EXPECT_TRUE(e.userInfo().empty());
    }
}

TEST_F(VellumDBCore, SchemaVersionDefaultsToOne)
{
    const std::string path = libraryPath();
    const struct {
        const char* name;
        const char* setup;
        int version;
    } cases[] = {
        {"no db_info table", "", 1},
        {"db_info without a version row", "CREATE TABLE db_info(name TEXT PRIMARY KEY,value TEXT);", 1},
        {"version row", "INSERT INTO db_info VALUES('version','3');", 3},
        {"current version", "UPDATE db_info SET value='6' WHERE name='version';", 6},
    };
    // The cases share one file and build on each other: the INSERT needs the table from the case
    // before it, and the UPDATE needs the inserted version row, so their order matters.
    for (const auto& c : cases) {
        if (*c.setup)
            execSql(path, c.setup);
        VellumDB_ContentsDBInfo info(path);
        info.OpenContents_DB();
        EXPECT_EQ(info.GetDBVersion(), c.version) << c.name;
    }
}

TEST_F(VellumDBCore, CatalogueQueries)
{
    const std::string path = libraryPath();
    // The view is there because SQLite lists views in the same catalogue as tables, so a lookup by
    // name alone would find it.
    execSql(path, "CREATE TABLE library_label(label_id TEXT,name TEXT);"
                  "CREATE VIEW library_view AS SELECT 1;"
                  "INSERT INTO library_label VALUES('a','A'),('b','B');");
    VellumDB_Contents db(path);
    db.OpenContents_DB();
    EXPECT_TRUE(db.TableIsExisting("library_label"));
    EXPECT_FALSE(db.TableIsExisting("library_view")) << "only tables count";
    // Opening a VellumDB_Contents does not create its table; that takes a call to CreateTable.
    EXPECT_FALSE(db.TableIsExisting("library_contents"));
    EXPECT_TRUE(db.IsExistColumn("library_label", "name"));
    EXPECT_FALSE(db.IsExistColumn("library_label", "registerd"));
    EXPECT_FALSE(db.IsExistColumn("no_table", "name"));
    // Pasted into a SELECT, this text would form a valid statement on an existing table, so a
    // false result shows that it is compared as one name.
    EXPECT_FALSE(db.IsExistColumn("library_label", "name FROM library_label; --")) << "names stay names";
    EXPECT_EQ(db.GetRowsFromTable("library_label"), 2);
    EXPECT_EQ(db.GetRowsFromTable("no_table"), 0);
}

TEST_F(VellumDBCore, FailuresCarrySQLiteCodeMessageAndUserInfo)
{
    const std::string path = libraryPath();
    VellumDB_Contents contents(path);
    contents.OpenContents_DB();
    VellumDB_contentstable row;
    row.id = 1;
    // The table does not exist yet.
    EXPECT_DB_EXCEPTION(contents.UpdateData(row), SQLITE_ERROR, std::string("Failed to update contents table."));
    EXPECT_DB_EXCEPTION(contents.InsertData(row), SQLITE_ERROR, std::nullopt);

    VellumDB_ContentsTag tags(path);
    tags.OpenContents_DB();
    tags.CreateTable();
    // As raw SQL this condition would match every row and delete them all; SQLITE_ERROR shows that
    // it is taken as the name of a column that does not exist.
    EXPECT_DB_EXCEPTION(tags.DeleteData("label_id = label_id OR 1", "x"), SQLITE_ERROR, std::nullopt);

    VellumDB_Identity identity(identityPath());
    identity.OpenContents_DB();
    identity.CreateTable();
    EXPECT_DB_EXCEPTION(identity.InsertData({"aid", std::nullopt}), SQLITE_CONSTRAINT,
                        std::string("Failed to insert data to library_identity table."));
    // The refused insert left nothing behind, so "aid" is still free here. The next insert of that
    // name fails, which shows that InsertData does not replace an existing value.
    identity.InsertData({"aid", "u1"});
    EXPECT_DB_EXCEPTION(identity.InsertData({"aid", "u2"}), SQLITE_CONSTRAINT,
                        std::string("Failed to insert data to library_identity table."));
}

TEST_F(VellumDBCore, SelectsOnMissingTablesOrUnknownColumnsFindNothing)
{
    VellumDB_Contents contents(libraryPath());
    contents.OpenContents_DB();
    std::vector<VellumDB_contentstable> rows;
    // With the table still missing, selects report nothing found, whereas UpdateData and
    // InsertData raise in the same situation.
    EXPECT_EQ(contents.SelectDataFromID(1), std::nullopt);
    EXPECT_EQ(contents.GetAllData(rows), 0);
    contents.CreateTable();
    // One row has to exist, otherwise the empty results below would prove nothing: "1=1 OR id"
    // would match this row if it were run as SQL.
    contents.InsertData({});
    EXPECT_EQ(contents.SelectDataByColumn("1=1 OR id", "1"), std::nullopt);
    EXPECT_EQ(contents.SelectContentsByColmn(rows, "nope", "1"), 0);
    EXPECT_TRUE(rows.empty());
}

// Column upgrades on a file that cannot be written leave the old columns and raise nothing.
TEST_F(VellumDBCore, FailingColumnUpgradeDoesNotStopCreateTable)
{
    const std::string path = libraryPath();
    execSql(path, "CREATE TABLE library_contents(id INTEGER PRIMARY KEY AUTOINCREMENT,contents_id TEXT,"
                  "download_id TEXT,original_file_name TEXT,file_name TEXT,file_type TEXT,last_modify TEXT,"
                  "delete_flag INTEGER,file_size INTEGER);");
    // A read-only open through a URI file name (permissions do not stop a superuser).
    sqlite3_shutdown();
    // SQLite accepts this setting only while the library is shut down, hence the shutdown before
    // it and the initialize after it.
    sqlite3_config(SQLITE_CONFIG_URI, 1);
    sqlite3_initialize();
    {
        // The mode=ro part counts only with URI names enabled. The inner block ends the object's
        // life before the next shutdown, which requires that no connection is open.
        VellumDB_Contents contents("file:" + path + "?mode=ro");
        contents.OpenContents_DB();
        EXPECT_NO_THROW(contents.CreateTable());
        EXPECT_FALSE(contents.IsExistColumn("library_contents", "registerd"));
    }
    sqlite3_shutdown();
    // The setting applies to the whole process, so it is put back before other tests open files by
    // plain path.
    sqlite3_config(SQLITE_CONFIG_URI, 0);
    sqlite3_initialize();

    // The same file opened for writing gains the columns on the next CreateTable, so a failed
    // upgrade is made up later.
    VellumDB_Contents contents(path);
    contents.OpenContents_DB();
    contents.CreateTable();
    EXPECT_TRUE(contents.IsExistColumn("library_contents", "thumb_url"));
}

// A content half-registered by a failed information insert is taken out again, and the next
// registration keeps the two tables joined by id.
TEST_F(VellumDBCore, FailedInformationInsertIsRepairedByItsId)
{
    const std::string path = libraryPath();
    VellumDB_Contents contents(path);
    VellumDB_ContentsInfo info(path);
    contents.OpenContents_DB();
    info.OpenContents_DB();
    contents.CreateTable();
    info.CreateTable();

    auto registerContent = [&](const std::string& downloadId) {
        VellumDB_contentstable c;
        c.download_id = downloadId;
        VellumDB_contentsinfotable i;
        // The contents row is already in its table when the information insert runs, which is what
        // leaves half a registration if that insert fails.
        i.id = contents.InsertData(c);
        i.title = "title of " + downloadId;
        return info.InsertData(i);
    };
    EXPECT_EQ(registerContent("d1"), 1);

    // SQLite reports RAISE(ABORT) as a constraint failure, which is why SQLITE_CONSTRAINT is
    // expected below.
    execSql(path,
            "CREATE TRIGGER fail BEFORE INSERT ON library_contents_info BEGIN SELECT RAISE(ABORT,'disk full'); END;");
    EXPECT_DB_EXCEPTION(registerContent("d2"), SQLITE_CONSTRAINT, std::nullopt);
    // Nothing in the test calls a repair, so the failing information insert itself has removed the
    // row of d2 before the exception got here.
    EXPECT_EQ(contents.SelectDataByColumn("download_id", "d2"), std::nullopt);
    EXPECT_TRUE(contents.SelectDataByColumn("download_id", "d1"));

    execSql(path, "DROP TRIGGER fail;");
    const int id = registerContent("d3");
    // Id 1 belongs to d1 and id 2 went to the removed d2. Reusing the highest remaining id plus
    // one would give 2 again.
    EXPECT_EQ(id, 3) << "the repaired id is not handed out again";
    EXPECT_EQ(contents.SelectDataFromID(id)->download_id, "d3");
    EXPECT_EQ(info.SelectDataByColumn("id", std::to_string(id))->title, "title of d3");

    contents.RestoreDB();
    EXPECT_EQ(contents.GetRowsFromTable("library_contents"), 2) << "complete pairs are left alone";
}

} // namespace
