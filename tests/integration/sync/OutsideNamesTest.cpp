// Names from outside as storage object names: an account named by an e-mail address and
// contents IDs with spaces, "@" and non-ASCII letters go through a whole synchronisation and a
// single-content download against s3rver over HTTPS.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "acquisition/ContentDownload.h"
#include "cloudstorage/OperationQueue.h"
#include "common/QNUtilDate.h"
#include "metadata/PDFStamper.h"
#include "sync/S3Sync.h"
#include "tests/support/pdf/MetadataFixture.h"
#include "tests/support/fixtures/SyncFixture.h"
#include "protocol/VLOperation.h"
#include "database/VellumDBUtil.h"
#include "database/VellumDB_Identity.h"
#include "common/VellumUtilPath.h"

namespace {

constexpr const char* kMailUser = "reader@example.com";

// The account has to exist on both sides under the same name and code: createAccount puts it on
// the server, and the "aid" and "ac" rows put it into the local identity database. Change the code
// in one place and the other must follow.
class OutsideNamesTest : public SyncFixture {
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        m_admin->createAccount(kMailUser, "secret-code-2");
        VellumDB_Identity identity(*VellumUtil::GetFilePath(VellumUtil::IdentityDB));
        identity.OpenContents_DB();
        identity.UpdateData({"aid", kMailUser});
        identity.UpdateData({"ac", "secret-code-2"});
    }

    // A QNPDF content of the mail account on the server, known only there.
    void serverContentOfMailUser(const std::string& downloadId, const std::string& contentsId, const std::string& title)
    {
        // The change time lies 100 before the server's present time, so the row already counts as
        // older than the runs that follow.
        serverExec("INSERT INTO contents(download_id, user_id, contents_id, file_type, title, author, file_size,"
                   " original_file_name, page_count, label_id, download_date, changed) VALUES('" +
                   downloadId + "', '" + kMailUser + "', '" + contentsId + "', '2', '" + title +
                   "', 'A', 5, 'x.pdf', 1,"
                   " '', '2026-01-02 03:04:05', " +
                   std::to_string(serverNow() - 100) + ")");
        serverSold(downloadId, contentsId);
    }

    // SetObjectToS3 reads from a path, so the bytes go through a source file first. ASSERT_TRUE in
    // a helper ends the helper alone: after a failed upload the test itself goes on, with the
    // failure recorded and store-source still in the folder.
    void store(int kind, const std::string& name, const std::string& bytes)
    {
        const std::string source = contentsFolder() + "/store-source";
        writeFile(source, bytes);
        S3SyncStorage storage(nullptr);
        ASSERT_TRUE(storage.SetObjectToS3(kind, name, contentsFolder() + "/upload_s3", source)) << name;
        std::filesystem::remove(source);
    }
};

// Finishes a single-content download as the download dialog does.
class Finisher final : public VLOperationDelegate {
public:
    // The queue pointer is moved into sync; the test keeps its own pointer to the same queue,
    // which it needs for waiting.
    Finisher(std::int32_t id, std::shared_ptr<OperationQueue> queue) : id(id), sync(nullptr, id, std::move(queue)) { }
    void operationDidFinish(VLOperation&, const std::shared_ptr<VLDTO>&) override
    {
        // True in moved therefore means two things: the download reported its end, and
        // DoAfterDownload succeeded after it.
        moved = ContentDownload::DoAfterDownload(sync, id);
    }
    void operationDidErrorCatch(VLOperation&, const std::shared_ptr<VLDTO>&) override { failed = true; }

    std::int32_t id;
    S3Sync sync;
    // Both flags are atomic so that a callback may set them on a queue thread while the test's
    // thread reads them.
    std::atomic<bool> moved = false;
    std::atomic<bool> failed = false;
};

} // namespace

TEST_F(OutsideNamesTest, MailAddressAccountSynchronisesAndDownloads)
{
    // Another computer of the account left its database in storage (stored through a temporary
    // object and a copy, both named after the account).
    const auto old = localContent("olddevicedownload", "oc1", "Old device", "old bytes");
    // The copy must be taken while the row is still in the library, and the row removed
    // afterwards. From then on this computer knows "Old device" from the stored copy alone, which
    // is what the title check on the server relies on.
    const std::string cloudCopy = contentsFolder() + "/cloud-copy";
    VellumDBUtil::CopyDatabase(libraryPath(), cloudCopy);
    removeLocalRow(old);
    store(S3PutDatabase, kMailUser, readFile(cloudCopy));

    const std::string oddId = "c@t 1 \u65e5\u672c";
    localContent("thisdevicedownload", oddId, "This device", "this device bytes");
    serverContentOfMailUser("serverdownload1", "s@1 x", "From the server");
    // A thumbnail is stored as a contents object too, named by the contents ID with "_thumb"
    // added.
    store(S3PutContents, "s@1 x_thumb", "stored thumbnail");
    // The content carries its odd contents ID in its tag: a download keeps only that content.
    const std::string plain = contentsFolder() + "/plain-source";
    writeFile(plain, MetadataFixture().bytes());
    PDFStamper::stamp(plain, plain, "s@1 x");
    // Read back after stamping, because the tagged bytes, not the fixture's, are what the last
    // check compares with.
    const std::string stored = readFile(plain);
    std::filesystem::remove(plain);
    store(S3PutContents, "s@1 x", stored);

    // The backup name ends in a minute such as 202601020304. The run may cross into the next
    // minute, so the time is taken on both sides of it and either name is accepted.
    const std::string minuteBefore = QNUtil::formatUTC(QNUtil::now(), "%Y%m%d%H%M");
    {
        S3Sync sync(nullptr);
        ASSERT_TRUE(sync.UploadProcess());
    }
    const std::string minuteAfter = QNUtil::formatUTC(QNUtil::now(), "%Y%m%d%H%M");
    EXPECT_EQ(
        serverValue(std::string("SELECT title FROM contents WHERE download_id = 'olddevicedownload' AND user_id = '") +
                    kMailUser + "'"),
        "Old device")
        << "the cloud copy was fetched and registered";
    EXPECT_FALSE(storedObject(S3GetDatabase, kMailUser)) << "and moved to its backup name";
    auto backup = storedObject(S3GetDatabase, std::string("backup/") + kMailUser + "_" + minuteBefore);
    if (!backup)
        backup = storedObject(S3GetDatabase, std::string("backup/") + kMailUser + "_" + minuteAfter);
    // An empty optional compares unequal, so a missing backup fails here without being
    // dereferenced. EXPECT_TRUE also keeps a mismatch from printing two whole databases.
    EXPECT_TRUE(backup == readFile(cloudCopy));
    const auto keys = storedContentKeys();
    // The folder in a key is the first two characters of the contents ID, here "c@", and the rest
    // of the odd name stays as it is.
    EXPECT_NE(std::find(keys.begin(), keys.end(), "contents/c@/" + oddId), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), "contents/c@/" + oddId + "_thumb"), keys.end());
    EXPECT_EQ(storedObject(S3GetContents, oddId), "this device bytes");
    EXPECT_TRUE(std::none_of(keys.begin(), keys.end(), [](const std::string& key) { return key.back() == '~'; }));

    {
        S3Sync sync(nullptr);
        ASSERT_TRUE(sync.DownloadProcess());
    }
    const auto id = idOf("serverdownload1");
    ASSERT_NE(id, 0);
    EXPECT_EQ(readFile(contentsFolder() + "/" + *infoOf(id).thumb_filename), "stored thumbnail");

    // The single-content download streams the object under its encoded name.
    auto queue = std::make_shared<OperationQueue>(3);
    // The finisher receives the callbacks, so it has to outlive the operations; waiting for the
    // queue before the checks ensures that and settles both flags.
    Finisher finisher(id, queue);
    ContentDownload::DownloadSelectedContent_V2(finisher.sync, id, &finisher);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(finisher.failed);
    EXPECT_TRUE(finisher.moved);
    EXPECT_TRUE(readFile(contentsFolder() + "/" + *rowOf("serverdownload1").file_name) == stored);
}
