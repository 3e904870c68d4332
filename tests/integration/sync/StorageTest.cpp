// The storage operations against a real S3-compatible server, signed by the reference server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <httplib.h>

#include "tools/weblibd/FaultInjector.h"
#include "tests/support/PeakMemory.h"
#include "common/QNException.h"
#include "common/QNUtilDate.h"
#include "cloudstorage/S3SyncStorage.h"
#include "tools/weblibd/StorageSettings.h"
#include "tests/support/fixtures/SyncFixture.h"
#include "tests/support/TestHttpServer.h"
#include "protocol/VLDTO.h"
#include "cloudstorage/VLOperationExchangeWithAmazonS3.h"
#include "cloudstorage/VLOperationGetS3Contents.h"

namespace {

// Adds nothing to the fixture; the class name gives these tests a suite name of their own.
class StorageTest : public SyncFixture { };

// Temporary objects are told by a "~" at the end of the key. back() needs a key that is not empty.
bool hasTemporaryObject(const std::vector<std::string>& keys)
{
    return std::any_of(keys.begin(), keys.end(), [](const std::string& key) { return key.back() == '~'; });
}

// Directory iteration has no fixed order, so the names are sorted to let two listings be compared
// with ==. Subfolders are listed but not entered.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_F(StorageTest, SafeStoreAndFetchRoundTrip)
{
    // Contents of the account: one stored below, one never stored.
    serverContent("d-ab12cd", "ab12cd", "Stored");
    // The row makes the server sign for this ID although nothing is stored under it. The later
    // fetch thus fails at the storage, not at the signing.
    serverContent("d-ffmissing", "ffmissing", "Missing");
    S3SyncStorage storage(nullptr);
    const std::string source = contentsFolder() + "/source.pdf";
    // 70000 + 3 = 70003 bytes, the size expected from the HEAD request below; the different ending
    // would show a cut-off copy.
    writeFile(source, std::string(70000, 'x') + "end");
    ASSERT_TRUE(storage.SetObjectToS3(S3PutContents, "ab12cd", contentsFolder() + "/upload_s3", source));
    const auto keys = storedContentKeys();
    // The first two characters of the contents ID name the folder: "ab12cd" is kept under "ab".
    EXPECT_NE(std::find(keys.begin(), keys.end(), "contents/ab/ab12cd"), keys.end());
    EXPECT_FALSE(hasTemporaryObject(keys)) << "the temporary object is removed";
    EXPECT_FALSE(std::filesystem::exists(contentsFolder() + "/upload_s3"));

    // Listed before the first fetch, so fetched.pdf is not in it. That is why this name is taken
    // out of the second listing before the two are compared; whatever else differs is a leftover.
    const auto before = folderEntries(contentsFolder());
    const std::string destination = contentsFolder() + "/fetched.pdf";
    ASSERT_TRUE(storage.GetObjectFromS3(S3GetContents, "ab12cd", destination));
    EXPECT_EQ(readFile(destination), readFile(source));
    EXPECT_EQ(storage.StoredObjectSize(S3HeadContents, "ab12cd"), 70003);

    // A missing object leaves the destination as it was and no scratch file behind.
    writeFile(destination, "keep me");
    EXPECT_FALSE(storage.GetObjectFromS3(S3GetContents, "ffmissing", destination));
    EXPECT_EQ(readFile(destination), "keep me");
    auto after = folderEntries(contentsFolder());
    after.erase(std::remove(after.begin(), after.end(), "fetched.pdf"), after.end());
    EXPECT_EQ(after, before);
}

// A content far larger than the memory the upload may take is read while it is sent: it is
// stored whole, and this process's peak resident memory hardly moves.
TEST_F(StorageTest, LargeUploadIsSentAsItIsRead)
{
    constexpr long kFileMiB = 160;
    // 32 MiB, a fifth of the file: an upload that held the whole content in memory would go well
    // past it.
    constexpr long kAllowedGrowthKiB = 32 * 1024;
    serverContent("d-ab77ee", "ab77ee", "Large");
    const std::string source = contentsFolder() + "/large.pdf";
    {
        // The block closes the stream, so the file is complete on disk before the upload opens it.
        std::ofstream out(source, std::ios::binary);
        // Written in pieces of 1 MiB, so that the test does not hold the whole file either. The
        // first byte runs from 'a' to 'z' and starts again at piece 26.
        std::string piece(1 << 20, 'x');
        for (long m = 0; m < kFileMiB; ++m) {
            piece[0] = static_cast<char>('a' + m % 26); // pieces differ
            out << piece;
        }
    }
    S3SyncStorage storage(nullptr);
    // A small upload first: what the first exchanges cost once (TLS set-up, trusted CAs) is no
    // upload's size.
    const std::string small = contentsFolder() + "/small.pdf";
    writeFile(small, std::string(1000, 's'));
    serverContent("d-ab77ef", "ab77ef", "Small");
    ASSERT_TRUE(storage.SetObjectToS3(S3PutContents, "ab77ef", contentsFolder() + "/upload_s3", small));
    // Measuring starts here, after the small upload, so that one-time costs are already part of
    // the starting level.
    const PeakMemory peak;
    ASSERT_TRUE(storage.SetObjectToS3(S3PutContents, "ab77ee", contentsFolder() + "/upload_s3", source));
    const auto growth = peak.growthKiB();
    // 160 << 20 is 167772160 bytes. This check stands before the skip, so the size is verified
    // even where the peak cannot be measured.
    EXPECT_EQ(storage.StoredObjectSize(S3HeadContents, "ab77ee"), kFileMiB << 20);
    if (!growth)
        GTEST_SKIP() << "the kernel does not let this process reset its peak memory";
    EXPECT_LT(*growth, kAllowedGrowthKiB) << "KiB more at the peak for a " << kFileMiB << " MiB upload";
}

TEST_F(StorageTest, ErrorDocumentKeepsStatusAndWritesNoSaveFile)
{
    // Without this row the signing would be refused with an exception, and the storage's own
    // answer would never be seen.
    serverContent("d-99nothere", "99nothere", "Never stored");
    const std::string save = contentsFolder() + "/never";
    // The operation is used directly because its status and error fields are what is tested. A 404
    // from the storage does not throw: start() returns, the error document is parsed into
    // errorMessage(), and its body must not end up in the save file.
    VLOperationExchangeWithAmazonS3 get(S3GetContents, "99nothere", save, std::nullopt, nullptr, false, nullptr);
    get.start();
    EXPECT_EQ(get.statusCode(), 404);
    EXPECT_EQ(get.errorMessage().at("Code"), "NoSuchKey");
    EXPECT_EQ(get.bucketName(), m_bucket);
    EXPECT_FALSE(std::filesystem::exists(save));
}

// The checks look at the state before and after the call: the object under the account's name is
// gone and the backup holds its bytes.
TEST_F(StorageTest, DatabaseBackupCopiesBeforeDeleting)
{
    S3SyncStorage storage(nullptr);
    const std::string database = contentsFolder() + "/db-copy";
    writeFile(database, "database bytes");
    ASSERT_TRUE(storage.SetObjectToS3(S3PutDatabase, kUser, contentsFolder() + "/upload_s3", database));
    // Shows that the object was there, so that its absence later is the work of the backup.
    EXPECT_EQ(storedObject(S3GetDatabase, kUser), "database bytes");
    // A backup begun at 10:59:59 may be named by 1059 or by 1100, so both minutes are kept and
    // tried.
    const std::string minuteBefore = QNUtil::formatUTC(QNUtil::now(), "%Y%m%d%H%M");
    storage.BackupAndDeleteDatabaseOnS3();
    const std::string minuteAfter = QNUtil::formatUTC(QNUtil::now(), "%Y%m%d%H%M");
    EXPECT_FALSE(storedObject(S3GetDatabase, kUser)) << "the database object moved away";
    // The backup is named by the minute of the backup, in UTC.
    auto backup = storedObject(S3GetDatabase, std::string("backup/") + kUser + "_" + minuteBefore);
    if (!backup)
        backup = storedObject(S3GetDatabase, std::string("backup/") + kUser + "_" + minuteAfter);
    EXPECT_EQ(backup, "database bytes");
}

TEST_F(StorageTest, RefusedSignatureRaisesWithTheStatus)
{
    S3SyncStorage storage(nullptr);
    // The fault makes the signing request itself answer 50012, so the error has to come out of
    // StoredObjectSize with that status as its code, before a size can be returned.
    weblibd::FaultInjector::set(m_server->database(), "GetAwsInfo", weblibd::FaultInjector::parse("status=50012"));
    try {
        storage.StoredObjectSize(S3HeadContents, "ab12cd");
        // Reached when nothing was thrown; FAIL records the failure and leaves the test.
        FAIL() << "no error";
    } catch (const QNException& error) {
        EXPECT_EQ(error.name(), QNExceptionName::kHttp);
        EXPECT_EQ(error.code(), 50012);
    }
}

// The signing answer's host, bucket and access ID become the request line and header fields:
// a user part, a path or a line break in them must not send the request (and its signature)
// anywhere, least of all to another host.
TEST_F(StorageTest, UnusableSigningAnswerSendsNothing)
{
    serverContent("d-ab12cd", "ab12cd", "Stored"); // signed for the account, so the answer is what is tested
    TestHttpServer elsewhere(m_certificates.certFile(), m_certificates.keyFile());
    std::atomic<int> reached = 0;
    // The handler runs before routing and answers whatever arrives, so a stray request counts
    // whatever its method or path. The counter is atomic because the handler runs on the server's
    // threads.
    elsewhere.server().set_pre_routing_handler([&reached](const httplib::Request&, httplib::Response& response) {
        ++reached;
        response.status = 200;
        return httplib::Server::HandlerResponse::Handled;
    });
    elsewhere.start();
    const std::string there = "127.0.0.1:" + std::to_string(elsewhere.port());
    const std::string storageHost = S3rverProcess::Shared().host();
    struct Case {
        const char* what;
        std::string host;
        std::string bucket;
        std::string accessId;
    };
    const std::vector<Case> cases = {
        {"user part in the host", "s3.localhost@" + there, "", S3rverProcess::kAccessKey},
        {"host and path in the bucket", storageHost, there + "/", S3rverProcess::kAccessKey},
        {"line break in the access ID", there, "", std::string(S3rverProcess::kAccessKey) + "\r\nX-Injected: yes"},
        {"line break in the host", there + "\r\nX-Injected: yes", "", S3rverProcess::kAccessKey},
    };
    for (const auto& c : cases) {
        {
            weblibd::StorageSettings storage;
            storage.host = c.host;
            storage.bucket = c.bucket;
            storage.accessId = c.accessId;
            // The lock is held for the save and released with the block, before the request below
            // makes the server work with the same database.
            auto lock = m_server->database().lock();
            weblibd::StorageSettings::save(m_server->database(), storage);
        }
        VLOperationExchangeWithAmazonS3 head(S3HeadContents, "ab12cd", std::nullopt, std::nullopt, nullptr, false,
                                             nullptr);
        try {
            head.start();
            // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": sent, status " << head.statusCode();
        } catch (const QNException& error) {
            EXPECT_EQ(error.name(), QNExceptionName::kHttp) << c.what;
            // Code 0 sets this error apart from a refusal by the server, which carries a status
            // such as 50010 or 50012: the signing was answered, but the answer could not be used.
            EXPECT_EQ(error.code(), 0) << c.what;
        }
        // The streaming download reports it to its delegate and ends cancelled.
        struct Errors final : VLOperationDelegate {
            void operationDidErrorCatch(VLOperation&, const std::shared_ptr<VLDTO>&) override { ++count; }
            int count = 0;
        } errors;
        const std::string save = contentsFolder() + "/streamed";
        // This operation takes the name in storage, so the contents ID is converted first. run()
        // is called directly, without a queue, and the checks follow as soon as it returns.
        VLOperationGetS3Contents stream(
            VLOperationExchangeWithAmazonS3::convertLocalNameToS3Name(S3GetContents, "ab12cd"), save, &errors, false);
        stream.run();
        EXPECT_EQ(errors.count, 1) << c.what;
        EXPECT_TRUE(stream.isCancelled()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(save)) << c.what;
        // The counter is not reset between cases, so 0 here covers both operations of this case
        // and of those before it.
        EXPECT_EQ(reached, 0) << c.what;
    }
}

TEST_F(StorageTest, ObjectsOfOtherAccountsAreNotSigned)
{
    // Another user's content and database; and this library's own database for comparison.
    serverExec("INSERT INTO account(user_id, code_salt, code_hash, created) VALUES('other', '', 'x', 0)");
    // "cd34ef" exists but belongs to "other", while "ee0000" below has no row at all. Both must be
    // refused with the same code.
    serverExec(
        "INSERT INTO contents(download_id, user_id, contents_id, changed) VALUES('d-other', 'other', 'cd34ef', 0)");
    S3SyncStorage storage(nullptr);
    const std::string database = contentsFolder() + "/db-copy";
    writeFile(database, "database bytes");
    // Stored before the refused requests, so that the last check can show the account's own
    // database untouched and still signed for.
    ASSERT_TRUE(storage.SetObjectToS3(S3PutDatabase, kUser, contentsFolder() + "/upload_s3", database));

    struct Case {
        const char* name;
        int kind;
        const char* object;
    };
    // S3Delete is given a path in storage, "/db/other", where the other kinds take a plain name.
    const Case cases[] = {
        {"another user's content", S3GetContents, "cd34ef"},
        {"another user's database", S3HeadDatabase, "other"},
        {"a content of nobody", S3HeadContents, "ee0000"},
        {"another user's database deleted", S3Delete, "/db/other"},
    };
    for (const Case& c : cases) {
        try {
            // No save path or source is needed, since the refusal is expected at the signing step,
            // which start() raises as an exception.
            VLOperationExchangeWithAmazonS3(c.kind, c.object, std::nullopt, std::nullopt, nullptr, false, nullptr)
                .start();
            ADD_FAILURE() << c.name << ": signed";
        } catch (const QNException& error) {
            EXPECT_EQ(error.name(), QNExceptionName::kHttp) << c.name;
            EXPECT_EQ(error.code(), 50010) << c.name;
        }
    }
    EXPECT_EQ(storedObject(S3GetDatabase, kUser), "database bytes") << "the account's own objects still work";
}
