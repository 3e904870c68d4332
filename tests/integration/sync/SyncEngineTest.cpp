// Whole synchronisation runs against the reference server and s3rver.
#include <gtest/gtest.h>

#include "S3Sync.h"
#include "VellumDB_Contents.h"
#include "SyncFixture.h"
#include "VellumDBUtil.h"

namespace {
class SyncEngineTest : public SyncFixture {};
} // namespace

TEST_F(SyncEngineTest, FirstUploadRunRegistersAndStoresOnce)
{
    localContent("dl0000000000000000000000000000001", "c1content", "First", "first file bytes");
    localContent("dl0000000000000000000000000000002", "c2content", "Second", "second file");
    {
        S3Sync sync(nullptr);
        ASSERT_TRUE(sync.UploadProcess());
    }
    EXPECT_EQ(serverValue("SELECT count(*) FROM contents WHERE user_id = 'u1'"), "2");
    EXPECT_EQ(storedObject(S3GetContents, "c1content"), "first file bytes");
    EXPECT_EQ(storedObject(S3GetContents, "c2content_thumb"), "thumb of Second");
    EXPECT_TRUE(VellumDBUtil::GetDBInfoTableData_LastSyncDate(libraryPath()));
    for (const auto& row : localRows())
        EXPECT_EQ(row.registerd, 1);

    // An object of the same size counts as stored: a second run uploads nothing.
    const std::string other = contentsFolder() + "/other";
    writeFile(other, "FIRST FILE BYTES");
    {
        S3Sync sync(nullptr);
        ASSERT_TRUE(sync.SetObjectToS3(S3PutContents, "c1content", contentsFolder() + "/upload_s3", other));
        ASSERT_TRUE(sync.UploadProcess());
    }
    EXPECT_EQ(storedObject(S3GetContents, "c1content"), "FIRST FILE BYTES");
}

namespace {

std::string serverId(int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "%032d", n);
    return text;
}

std::string title(int n)
{
    return "Title " + std::to_string(n);
}

} // namespace

// 120 contents come in three pages; then updates, a deletion, a relabelling, a removed label,
// relinked sales and one new content arrive in the next run.
TEST_F(SyncEngineTest, DownloadMergeAcrossThreePages)
{
    localContent("localdownload1", "lc1", "Local one", "11111", true);
    const auto removed = localContent("localdownload2", "lc2", "Local two", "22222", true);
    localContent("localdownload3", "lc3", "Local three", "33333", true);
    {
        VellumDB_Contents contents(libraryPath());
        contents.OpenContents_DB();
        auto row = *contents.SelectDataFromID(removed);
        row.delete_flag = 1;
        contents.UpdateData(row);
    }
    removeLocalRow(removed); // a removed row: ids and row count part ways

    serverLabel("novels000000001", "Novels");
    serverLabel("comics000000002", "Comics");
    for (int n = 1; n <= 120; ++n)
        serverContent(serverId(n), "sc" + std::to_string(n), title(n), n % 2 ? "novels000000001" : "");
    serverSale(10001, "StoreOne", {serverId(1), serverId(2)});

    {
        S3Sync sync(nullptr);
        ASSERT_TRUE(sync.DownloadProcess());
    }
    const auto firstDate = VellumDBUtil::GetDBInfoTableData_LastSyncDate(libraryPath());
    ASSERT_TRUE(firstDate);
    auto rows = localRows();
    ASSERT_EQ(rows.size(), 122u);
    for (const auto& row : rows) {
        if (row.download_id->rfind("local", 0) == 0)
            continue;
        const int n = std::stoi(*row.download_id);
        EXPECT_EQ(infoOf(row.id).title, title(n)) << "information row under the content's own id";
        EXPECT_EQ(row.registerd, 1);
        EXPECT_EQ(row.global_id, 1);
        EXPECT_EQ(row.file_name->size(), 8u);
        EXPECT_EQ(labelOf(row.id), n % 2 ? "novels000000001" : "") << n;
    }
    EXPECT_EQ(salesOf(idOf(serverId(1))), std::vector<std::int32_t>{10001});
    EXPECT_EQ(salesOf(idOf(serverId(2))), std::vector<std::int32_t>{10001});
    EXPECT_TRUE(labelExists("comics000000002"));

    // The server's changes since the first run.
    const std::string now = std::to_string(serverNow());
    serverExec("UPDATE contents SET title = 'Renamed', changed = " + now + " WHERE download_id = '" + serverId(3) + "'");
    serverExec("UPDATE contents SET delete_flag = 1, changed = " + now + " WHERE download_id = '" + serverId(4) + "'");
    serverExec("UPDATE contents SET label_id = 'comics000000002', changed = " + now + " WHERE download_id = '" +
               serverId(5) + "'");
    serverExec("UPDATE contents SET label_id = '', changed = " + now + " WHERE download_id = '" + serverId(7) + "'");
    serverExec("DELETE FROM contents_sales WHERE download_id = '" + serverId(1) + "'");
    serverSale(10002, "StoreTwo", {serverId(1)}, 0);
    serverExec("UPDATE contents SET changed = " + now + " WHERE download_id = '" + serverId(1) + "'");
    serverContent(serverId(121), "sc121", title(121), "comics000000002", 0);
    {
        S3Sync sync(nullptr);
        ASSERT_TRUE(sync.DownloadProcess());
    }
    EXPECT_EQ(localRows().size(), 123u);
    EXPECT_EQ(infoOf(idOf(serverId(3))).title, "Renamed");
    EXPECT_EQ(rowOf(serverId(4)).delete_flag, 1);
    EXPECT_EQ(labelOf(idOf(serverId(5))), "comics000000002");
    EXPECT_EQ(labelOf(idOf(serverId(7))), "");
    EXPECT_EQ(labelOf(idOf(serverId(9))), "novels000000001") << "unchanged contents keep their label";
    EXPECT_EQ(salesOf(idOf(serverId(1))), std::vector<std::int32_t>{10002});
    EXPECT_EQ(salesOf(idOf(serverId(2))), std::vector<std::int32_t>{10001});
    EXPECT_EQ(infoOf(idOf(serverId(121))).title, title(121));
    EXPECT_EQ(labelOf(idOf(serverId(121))), "comics000000002");
    EXPECT_NE(VellumDBUtil::GetDBInfoTableData_LastSyncDate(libraryPath()), firstDate);
}
