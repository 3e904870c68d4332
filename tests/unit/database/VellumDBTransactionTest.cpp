// Changes of several rows land whole, reads of a database that fails never look empty, and the
// writes that must not undo a newer change.
#include <gtest/gtest.h>

#include "tests/unit/database/DatabaseFixture.h"
#include "database/DatabaseConnection.h"
#include "database/VellumDBSession.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDBTransaction.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_Label.h"
#include "database/VellumDB_UpdateContents.h"

namespace {

class VellumDBTransactionTest : public DatabaseFixture {
protected:
    void SetUp() override { VellumDBStartup::InitDataBase(VellumDBStartup::DefaultPaths(), "Trash"); }
    void TearDown() override
    {
        VellumDBDetail::DatabaseConnection::SetBusyTimeout(VellumDBDetail::DatabaseConnection::kBusyTimeoutMs);
    }

    std::int32_t insertContent(VellumDB_Contents& contents, const std::string& downloadId)
    {
        VellumDB_contentstable row;
        row.download_id = downloadId;
        return contents.InsertData(row);
    }
};

} // namespace

TEST_F(VellumDBTransactionTest, RowsOfSeveralTablesCommitTogetherOrNotAtAll)
{
    const std::string path = libraryPath();
    for (const bool commit : {false, true}) {
        {
            VellumDBTransaction transaction(path);
            VellumDB_Contents contents(transaction);
            VellumDB_ContentsInfo infos(transaction);
            VellumDB_contentsinfotable info;
            info.id = insertContent(contents, commit ? "kept" : "dropped");
            infos.InsertData(info);
            EXPECT_EQ(queryInt(path, "SELECT COUNT(*) FROM library_contents"), 0) << "nothing shows before the commit";
            if (commit)
                transaction.Commit();
        }
        EXPECT_EQ(queryInt(path, "SELECT COUNT(*) FROM library_contents"), commit ? 1 : 0);
        EXPECT_EQ(queryInt(path, "SELECT COUNT(*) FROM library_contents_info"), commit ? 1 : 0);
    }
    // A statement that fails inside takes the whole transaction with it.
    execSql(path,
            "CREATE TRIGGER fail BEFORE INSERT ON library_contents_info BEGIN SELECT RAISE(ABORT,'disk full'); END;");
    EXPECT_THROW(
        {
            VellumDBTransaction transaction(path);
            VellumDB_Contents contents(transaction);
            VellumDB_ContentsInfo infos(transaction);
            VellumDB_contentsinfotable info;
            info.id = insertContent(contents, "half");
            infos.InsertData(info);
            transaction.Commit();
        },
        QNException);
    EXPECT_EQ(queryInt(path, "SELECT COUNT(*) FROM library_contents WHERE download_id = 'half'"), 0);
}

// Work that keeps one connection: tables closed on it leave it open, its own statements commit
// one by one, and a transaction on it that ends unfinished takes only its own rows back.
TEST_F(VellumDBTransactionTest, ASessionsConnectionOutlivesItsTablesAndTransactions)
{
    const std::string path = libraryPath();
    VellumDBSession session(path);
    sqlite3* const handle = session.connection()->handle();
    const auto countRows = [&] { return queryInt(path, "SELECT COUNT(*) FROM library_contents"); };
    {
        VellumDB_Contents contents(session);
        contents.OpenContents_DB();
        insertContent(contents, "alone");
        contents.CloseContents_DB();
    }
    EXPECT_EQ(countRows(), 1) << "a statement outside a transaction is visible at once";
    for (const bool commit : {false, true}) {
        VellumDBTransaction transaction(session);
        VellumDB_Contents contents(transaction);
        insertContent(contents, commit ? "kept" : "dropped");
        if (commit)
            transaction.Commit();
    }
    EXPECT_EQ(countRows(), 2);
    VellumDB_Contents contents(session);
    EXPECT_TRUE(contents.SelectDataByColumn("download_id", "kept"));
    EXPECT_FALSE(contents.SelectDataByColumn("download_id", "dropped"));
    EXPECT_TRUE(session.connection()->isOpen());
    EXPECT_EQ(session.connection()->handle(), handle);
}

// Without an id the repair cannot know whose row the newest is: it may be a registration that
// has written its contents row and is about to write its information row.
TEST_F(VellumDBTransactionTest, RepairWithoutAnIdNeverRemovesAnotherRegistrationsRow)
{
    VellumDB_Contents contents(libraryPath());
    contents.OpenContents_DB();
    const std::int32_t id = insertContent(contents, "in progress");
    contents.RestoreDB();
    EXPECT_TRUE(contents.SelectDataFromID(id));
    contents.RestoreDB(id);
    EXPECT_FALSE(contents.SelectDataFromID(id)) << "its own writer may repair it";
}

// A select on a database that cannot be read raises; a missing table still reads as no rows.
TEST_F(VellumDBTransactionTest, BusyDatabaseRaisesInsteadOfReadingEmpty)
{
    const std::string path = libraryPath();
    {
        VellumDB_Contents contents(path);
        contents.OpenContents_DB();
        insertContent(contents, "present");
    }
    VellumDBDetail::DatabaseConnection::SetBusyTimeout(100);
    VellumDB_Contents contents(path);
    contents.OpenContents_DB();
    contents.CreateTable(); // reads the schema, as isExistDownloadID does before its select
    VellumDB_UpdateContents queue(path);
    queue.OpenContents_DB();
    EXPECT_FALSE(queue.GetDataWithDownloadID("present")) << "no update_contents table: no rows, no error";

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_DB_EXCEPTION(contents.SelectDataByColumn("download_id", "present"), SQLITE_BUSY, std::nullopt);
    std::vector<VellumDB_contentstable> rows;
    EXPECT_DB_EXCEPTION(contents.GetAllData(rows), SQLITE_BUSY, std::nullopt);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(contents.SelectDataByColumn("download_id", "present"));
}

// Rows that record what the server has: only removed or marked when they still hold what was
// sent, and a late failure never puts an older change back over a newer one.
TEST_F(VellumDBTransactionTest, SentChangesLeaveOnlyAsTheyWereSent)
{
    const std::string path = libraryPath();
    VellumDB_UpdateContents queue(path);
    queue.OpenContents_DB();
    queue.CreateTable();
    const VellumDB_updateContentsTable sent{"d1", "2026-01-01 10:00:00", std::nullopt, "2026-01-01 10:00:00", 0};
    const VellumDB_updateContentsTable newer{"d1", "2026-01-02 10:00:00", std::nullopt, "2026-01-02 10:00:00", 0};
    queue.SaveData(sent);
    queue.SaveData(newer);
    queue.SaveData(sent);
    EXPECT_EQ(queue.GetDataWithDownloadID("d1")->last_modify, newer.last_modify) << "the newer change stays";
    EXPECT_FALSE(queue.DeleteIfUnchanged(sent));
    EXPECT_TRUE(queue.DeleteIfUnchanged(newer));
    EXPECT_FALSE(queue.GetDataWithDownloadID("d1"));

    VellumDB_Label labels(path);
    labels.OpenContents_DB();
    const VellumDB_labeltable label{"l1", "Sent", "2026-01-01 10:00:00", 0, 0};
    labels.InsertData(label);
    VellumDB_labeltable renamed = label;
    renamed.name = "Renamed meanwhile";
    labels.UpdateData(renamed);
    labels.MarkRegisteredIfUnchanged(label);
    EXPECT_EQ(labels.SelectDataByColumn("label_id", "l1")->registerd, 0);
    labels.MarkRegisteredIfUnchanged(renamed);
    EXPECT_EQ(labels.SelectDataByColumn("label_id", "l1")->registerd, 1);
}
