// Downloads of contents the library knows but does not hold: from the store's address or from
// cloud storage, at most three at once, checked after storage downloads, cancellable.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "acquisition/ContentDownload.h"
#include "tools/weblibd/FaultInjector.h"
#include "cloudstorage/OperationQueue.h"
#include "sync/S3Sync.h"
#include "tests/support/fixtures/SyncFixture.h"
#include "protocol/VLDTO.h"
#include "protocol/VLOperation.h"
#include "database/VellumDB_Contents.h"
#include "metadata/PDFStamper.h"
#include "tests/support/pdf/MetadataFixture.h"

namespace {

// One item of the download dialog: its own sync object, the events it saw.
class DownloadItem final : public VLOperationDelegate {
public:
    // The queue moves into the sync object, which is built for this one content; several items
    // given the same queue share its limit on parallel work.
    DownloadItem(std::int32_t id, std::shared_ptr<OperationQueue> queue) : id(id), sync(nullptr, id, std::move(queue))
    { }

    // Passes the item itself as the delegate, so it must stay alive and at the same address until
    // the queue has drained.
    void start() { ContentDownload::DownloadSelectedContent_V2(sync, id, this); }

    // A finished transfer still has to pass DoAfterDownload. When that throws, the reason goes to
    // errors and the status is added to finished as well, so a refused file shows up in both
    // lists.
    void operationDidFinish(VLOperation&, const std::shared_ptr<VLDTO>& answer) override
    {
        std::string failure;
        try {
            ContentDownload::DoAfterDownload(sync, id);
        } catch (const QNException& error) {
            failure = error.reason();
        }
        // Taken after DoAfterDownload, so the lock covers just the two lists. The tests read them
        // without the lock, which is why they wait for the queue first.
        std::lock_guard lock(mutex);
        finished.push_back(answer->getStatus().value_or(""));
        if (!failure.empty())
            errors.push_back(failure);
    }
    void operationDidErrorCatch(VLOperation&, const std::shared_ptr<VLDTO>& answer) override
    {
        std::lock_guard lock(mutex);
        errors.push_back(answer->getStatus().value_or(""));
    }
    void operationStartDownLoading(VLOperation&, double expected) override { expectedLength = expected; }
    void operationDidReceiveData(VLOperation&, double received) override { receivedLength = received; }

    std::int32_t id;
    S3Sync sync;
    std::mutex mutex;
    std::vector<std::string> finished;
    std::vector<std::string> errors;
    // Starts at a value other than that of receivedLength, so comparing the two fails if neither
    // progress callback ever came. Both are atomic because their callbacks write them without the
    // mutex.
    std::atomic<double> expectedLength = -2;
    std::atomic<double> receivedLength = 0;
};

// File names directly inside the folder, without paths. As a set it can be compared before and
// after a test whatever order the directory is listed in.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class DownloadTest : public SyncFixture {
protected:
    // Two store publications and three contents held only in storage, known to the library
    // after a synchronisation.
    void SetUp() override
    {
        SyncFixture::SetUp();
        for (int n = 1; n <= 2; ++n) {
            const std::string contentsId = stock("QNPDF", "Store title " + std::to_string(n));
            serverContent("storedownload" + std::to_string(n), contentsId, "Store " + std::to_string(n));
        }
        // Gives 1000 bytes of 'b', 2000 of 'c' and 3000 of 'd'. Tests below rebuild these strings
        // by the same formula or as literals, so change them together.
        for (int n = 1; n <= 3; ++n) {
            // A PDF content is named by its digest.
            const std::string bytes(1000 * n, static_cast<char>('a' + n));
            const std::string contentsId = digestOf(bytes);
            // The account has the content before its object is stored: the server signs only then.
            serverContent("clouddownload" + std::to_string(n), contentsId, "Cloud " + std::to_string(n));
            storeContent(contentsId, bytes);
        }
        // The run brings the five rows into the local library, where rowOf and idOf find them. A
        // failed assertion here keeps the test body from running.
        S3Sync sync(nullptr);
        ASSERT_TRUE(sync.DownloadProcess());
    }

    std::string contentFile(const std::string& downloadId)
    {
        // The name comes from the library row, so the row must exist and have its file_name set
        // before this is called.
        return contentsFolder() + "/" + *rowOf(downloadId).file_name;
    }
};

} // namespace

TEST_F(DownloadTest, DirectAndStorageDownloadsThreeAtATime)
{
    auto queue = std::make_shared<OperationQueue>(3);
    // Every download waits a little for its signature or its store answer, so they overlap.
    weblibd::FaultInjector::setFromOption(m_server->database(), "GetAwsInfo:delay=300");
    weblibd::FaultInjector::setFromOption(m_server->database(), "store:delay=300");
    // Held by pointer because an item has a mutex and atomics and so cannot be moved, and because
    // its address is handed out as the delegate.
    std::vector<std::unique_ptr<DownloadItem>> items;
    for (const auto& row : localRows())
        items.push_back(std::make_unique<DownloadItem>(row.id, queue));
    // Two store and three storage contents. The number must stay above the queue's limit of three,
    // or the peak below would prove nothing about the limit.
    ASSERT_EQ(items.size(), 5u);
    for (auto& item : items)
        item->start();
    queue->waitUntilAllOperationsAreFinished();
    // Equality checks both sides: more than three would break the limit, fewer would mean the
    // downloads did not really overlap.
    EXPECT_EQ(queue->peakConcurrency(), 3u);

    for (int n = 1; n <= 2; ++n) {
        const auto row = rowOf("storedownload" + std::to_string(n));
        EXPECT_FALSE(row.contents_url.value_or("").empty()) << "the store's address came with the list";
        // The store's bytes are not known to the test, so the size the server has for the
        // publication is compared; the storage contents below are compared byte for byte.
        EXPECT_EQ(std::filesystem::file_size(contentFile("storedownload" + std::to_string(n))),
                  std::stoull(
                      serverValue("SELECT file_size FROM publication WHERE contents_id = '" + *row.contents_id + "'")));
    }
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(readFile(contentFile("clouddownload" + std::to_string(n))) ==
                    std::string(1000 * n, static_cast<char>('a' + n)))
            << n;
    for (auto& item : items) {
        EXPECT_EQ(item->finished.size(), 1u);
        EXPECT_TRUE(item->errors.empty()) << (item->errors.empty() ? "" : item->errors.front());
        EXPECT_EQ(item->receivedLength, item->expectedLength);
        EXPECT_FALSE(std::filesystem::exists(item->sync.temporaryPath())) << "no scratch file is left";
    }
}

// Skips the transfer and puts 9 bytes where the 2000 of clouddownload2 belong. A wrong size makes
// DoAfterDownload return false, whereas a same-size substitute, tested further down, makes it
// throw.
TEST_F(DownloadTest, StorageDownloadOfAnotherSizeIsDiscarded)
{
    const auto id = idOf("clouddownload2");
    S3Sync sync(nullptr, id, nullptr);
    writeFile(sync.temporaryPath(), "too short");
    EXPECT_FALSE(ContentDownload::DoAfterDownload(sync, id));
    EXPECT_FALSE(std::filesystem::exists(contentFile("clouddownload2")));
    EXPECT_FALSE(std::filesystem::exists(sync.temporaryPath()));
}

TEST_F(DownloadTest, StoreAnswerNotFoundEndsWithOneError)
{
    auto row = rowOf("storedownload1");
    row.contents_url = *row.contents_url + "-missing";
    {
        // The block ends the database object before the download starts, with the changed address
        // already in the row.
        VellumDB_Contents contents(libraryPath());
        contents.OpenContents_DB();
        contents.UpdateData(row);
    }
    auto queue = std::make_shared<OperationQueue>(3);
    DownloadItem item(row.id, queue);
    item.start();
    queue->waitUntilAllOperationsAreFinished();
    // The 404 arrives through the error callback alone. With finished empty, DoAfterDownload was
    // not run by this item, so nothing was put in the contents folder.
    EXPECT_EQ(item.errors, std::vector<std::string>{"ConnectionError code : 404"});
    EXPECT_TRUE(item.finished.empty());
    EXPECT_FALSE(std::filesystem::exists(contentFile("storedownload1")));
}

TEST_F(DownloadTest, CancelMidDownloadLeavesNoPartialFile)
{
    struct Case {
        const char* name;
        const char* downloadId;
        const char* endpoint;
    };
    const std::vector<Case> cases = {
        {"direct", "storedownload1", "store"},
        {"storage", "clouddownload1", "GetAwsInfo"},
    };
    for (const auto& c : cases) {
        // The answer is held for 1200 ms while the loop below looks every 5 ms, so the cancel
        // falls inside the wait. The loop gives up after 2000 looks, at least ten seconds.
        weblibd::FaultInjector::setFromOption(m_server->database(), std::string(c.endpoint) + ":delay=1200:1");
        auto queue = std::make_shared<OperationQueue>(3);
        DownloadItem item(idOf(c.downloadId), queue);
        item.start();
        // The fault, limited to one request, is gone once the download's request reached the server.
        for (int i = 0;
             i < 2000 && serverValue(std::string("SELECT count(*) FROM fault WHERE api = '") + c.endpoint + "'") != "0";
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Cancel, delete the scratch file, then wait: the file checks come after the queue has
        // drained, so they also catch something written late by the cancelled download.
        item.sync.SetCancel();
        item.sync.DeleteTempFile();
        queue->waitUntilAllOperationsAreFinished();
        // Whether a cancelled download reports an error is left open here; it just must not report
        // that it finished.
        EXPECT_TRUE(item.finished.empty()) << c.name;
        EXPECT_FALSE(std::filesystem::exists(contentFile(c.downloadId))) << c.name;
        EXPECT_FALSE(std::filesystem::exists(item.sync.temporaryPath())) << c.name;
        weblibd::FaultInjector::clear(m_server->database(), "");
    }
}

// Storage holds whatever was put under a content's name. A stored object of the content's size
// but other bytes is never kept, neither by the download dialog (and vellumctl) nor by the
// window's download, and the content file stays as it was: a PDF content is checked by its
// digest, a QNPDF content by the contents-ID tag it carries.
TEST_F(DownloadTest, AStoredSubstituteOfTheSameSizeIsNeverKept)
{
    const std::string plain = m_bundle->path() + "/plain.pdf";
    writeFile(plain, MetadataFixture().bytes());
    const std::string tagged = m_bundle->path() + "/tagged.pdf";
    const std::string otherTag = m_bundle->path() + "/other-tag.pdf";
    // Both files are stamped from the same PDF with IDs of equal length, so that they come out the
    // same size and differ in the tag.
    PDFStamper::stamp(plain, tagged, "qnpdfcontent0001");
    PDFStamper::stamp(plain, otherTag, "qnpdfcontent0002");
    serverContent("cloudqnpdf", "qnpdfcontent0001", "Cloud QNPDF", "", 100, "2");
    storeContent("qnpdfcontent0001", readFile(tagged));
    {
        // SetUp's run came before this content existed, so a second one is needed to bring its row
        // into the library.
        S3Sync sync(nullptr);
        ASSERT_TRUE(sync.DownloadProcess());
    }

    struct Case {
        const char* name;
        std::string downloadId;
        std::string original;
        std::string substitute;
    };
    // The first original must equal what SetUp stored for n = 2. The last two cases share one
    // content, so each round has to put the original back in storage and remove the local file.
    const std::vector<Case> cases = {
        {"PDF, another file of its size", "clouddownload2", std::string(2000, 'c'), std::string(2000, 'x')},
        {"QNPDF, the tag of another content", "cloudqnpdf", readFile(tagged), readFile(otherTag)},
        {"QNPDF, the tag cut away", "cloudqnpdf", readFile(tagged), std::string(readFile(tagged).size(), ' ')},
    };
    const std::string mismatch = localized("VLErrStoredCopyMismatch");
    const auto before = namesIn(contentsFolder());
    for (const auto& c : cases) {
        // With another size the substitute would already fail on its length, and the digest or tag
        // check would go untested.
        ASSERT_EQ(c.substitute.size(), c.original.size()) << c.name;
        const auto row = rowOf(c.downloadId);
        storeContent(*row.contents_id, c.substitute);
        // An existing file shows that a refused download does not overwrite what is there.
        writeFile(contentFile(c.downloadId), "the file as it was");

        auto queue = std::make_shared<OperationQueue>(3);
        DownloadItem dialog(row.id, queue);
        dialog.start();
        queue->waitUntilAllOperationsAreFinished();
        EXPECT_EQ(dialog.errors, std::vector<std::string>{mismatch}) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dialog.sync.temporaryPath())) << c.name;

        // The window's way uses no delegate: the mismatch reaches the caller as an exception,
        // where the dialog's item caught it and listed it in errors.
        S3Sync window(nullptr);
        try {
            window.DownloadSelectedContent(row.id, nullptr);
            ADD_FAILURE() << c.name << ": the window's download kept the substitute";
        } catch (const QNException& error) {
            EXPECT_EQ(error.reason(), mismatch) << c.name;
        }
        EXPECT_EQ(readFile(contentFile(c.downloadId)), "the file as it was") << c.name;

        // The content itself passes the same check on both ways.
        storeContent(*row.contents_id, c.original);
        // Removed before both good downloads, so that the bytes read afterwards can only come from
        // the download just made.
        std::filesystem::remove(contentFile(c.downloadId));
        window.DownloadSelectedContent(row.id, nullptr);
        EXPECT_TRUE(readFile(contentFile(c.downloadId)) == c.original) << c.name;
        std::filesystem::remove(contentFile(c.downloadId));
        DownloadItem again(row.id, queue);
        again.start();
        queue->waitUntilAllOperationsAreFinished();
        EXPECT_TRUE(again.errors.empty()) << c.name;
        EXPECT_TRUE(readFile(contentFile(c.downloadId)) == c.original) << c.name;
    }
    // The loop's three cases add two names, since the set takes cloudqnpdf once. A leftover under
    // another name would make the sets differ.
    auto expected = before;
    for (const auto& c : cases)
        expected.insert(*rowOf(c.downloadId).file_name);
    EXPECT_EQ(namesIn(contentsFolder()), expected) << "no fetched substitute is left in the contents folder";
}
