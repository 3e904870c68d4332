/*
 * Runs the queue of content changes against a database in the fixture's library folder. Rows go in
 * through enqueue, which looks up before it writes, or through SaveData, and are read back through
 * the queue or by plain SQL. The tests hold it to one row for each download id, and to an empty
 * table after a flush.
 */
#include <gtest/gtest.h>

#include "tests/unit/database/DatabaseFixture.h"
#include "database/VellumDB_UpdateContents.h"

namespace {

class VellumDBUpdateContentsTest : public DatabaseFixture {
protected:
    void SetUp() override
    {
        queue.OpenContents_DB();
        queue.CreateTable();
        queue.CreateTable(); // on first use by every writer: a second create is harmless
    }
    // What the writer of a failed change does: update the entry if there is one, else add one.
    void enqueue(const VellumDB_updateContentsTable& record)
    {
        // The lookup must come first, since InsertData throws for a row that is already stored.
        // The record needs a download_id: it is dereferenced here.
        if (queue.GetDataWithDownloadID(*record.download_id))
            queue.UpdateData(record);
        else
            queue.InsertData(record);
    }

    VellumDB_UpdateContents queue{libraryPath()};
};

TEST_F(VellumDBUpdateContentsTest, NewerChangeOfAContentReplacesItsEntry)
{
    enqueue({"d1", "2012-01-01 00:00:00", std::nullopt, "2012-01-01 00:00:01", 0});
    enqueue({"d1", "2012-02-02 00:00:00", std::nullopt, "2012-02-02 00:00:01", 1});
    // d2 takes the other route: SaveData twice, without a lookup here, must leave one row just as
    // enqueue does for d1.
    queue.SaveData({"d2", "2012-03-03 00:00:00", std::nullopt, "2012-03-03 00:00:01", 0});
    queue.SaveData({"d2", "2012-04-04 00:00:00", std::nullopt, "2012-04-04 00:00:01", 1});

    std::vector<VellumDB_updateContentsTable> rows;
    EXPECT_EQ(queue.GetAllData(rows), 2);
    EXPECT_EQ(queue.GetDataWithDownloadID("d1"),
              (VellumDB_updateContentsTable{"d1", "2012-02-02 00:00:00", std::nullopt, "2012-02-02 00:00:01", 1}));
    EXPECT_EQ(queue.GetDataWithDownloadID("d2"),
              (VellumDB_updateContentsTable{"d2", "2012-04-04 00:00:00", std::nullopt, "2012-04-04 00:00:01", 1}));
    // The recycle column must hold SQL NULL in both rows; empty text would not be counted.
    EXPECT_EQ(queryInt(libraryPath(), "SELECT COUNT(*) FROM update_contents WHERE recycle IS NULL"), 2);
    EXPECT_DB_EXCEPTION(queue.InsertData(rows[0]), SQLITE_CONSTRAINT,
                        std::string("Failed to insert data to update_contents table."));
}

TEST_F(VellumDBUpdateContentsTest, FlushTakesEveryEntryAndLeavesTheQueueEmpty)
{
    std::vector<VellumDB_updateContentsTable> taken;
    EXPECT_EQ(queue.TakeAllData(taken), 0);
    for (const char* id : {"d1", "d2", "d3"})
        queue.SaveData({id, "2012-01-01 00:00:00", std::nullopt, "2012-01-01 00:00:00", 0});
    EXPECT_EQ(queue.TakeAllData(taken), 3);
    EXPECT_EQ(taken.size(), 3u);
    // TakeAllData removes what it hands over, so the table falls from three rows to none.
    EXPECT_EQ(queue.GetRowsFromTable("update_contents"), 0);

    queue.SaveData({"d4", std::nullopt, std::nullopt, std::nullopt, 0});
    queue.DeleteAllData();
    std::vector<VellumDB_updateContentsTable> rows;
    EXPECT_EQ(queue.GetAllData(rows), 0);
}

} // namespace
