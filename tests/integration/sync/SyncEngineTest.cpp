// Whole synchronisation runs against the reference server and s3rver.
#include <gtest/gtest.h>

#include "S3Sync.h"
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
