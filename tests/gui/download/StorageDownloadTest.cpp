// The download dialog fetching contents that only cloud storage holds: through the reference
// server's signature from s3rver, both over HTTPS with throw-away CAs; checked and moved into
// place on the queue's thread, or cancelled without a scratch file left behind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <thread>

#include "common/VellumUtilFile.h"
#include "download/CollectionViewItem.h"
#include "download/DCInfoDlgCollectionCtrl.h"
#include "tools/weblibd/FaultInjector.h"
#include "sync/S3Sync.h"
#include "tests/support/fixtures/SyncFixture.h"

namespace {

// One application object for the program's tests, on the offscreen platform.
class QtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "download_storage_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};
[[maybe_unused]] ::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

class StorageDownloadTest : public SyncFixture {
protected:
    // Two contents held only in storage, known to the library after a synchronisation.
    void SetUp() override
    {
        SyncFixture::SetUp();
        S3SyncStorage storage(nullptr);
        for (int n = 1; n <= 2; ++n) {
            const std::string source = contentsFolder() + "/source" + std::to_string(n);
            writeFile(source, bytesOf(n));
            // A content that is not a QNPDF is known by its file's digest, which a download checks.
            const std::string contentsId = VellumUtil::GetFileHash(source);
            // The account has the content before its object is stored: the server signs only then.
            serverContent("clouddownload" + std::to_string(n), contentsId, "Cloud " + std::to_string(n));
            ASSERT_TRUE(storage.SetObjectToS3(S3PutContents, contentsId, contentsFolder() + "/upload_s3", source));
            std::filesystem::remove(source);
        }
        S3Sync sync(nullptr);
        ASSERT_TRUE(sync.DownloadProcess());
    }

    static std::string bytesOf(int n) { return std::string(150000 * n, static_cast<char>('a' + n)); }

    static CollectionViewItem* itemTitled(const DCInfoDlgCollectionCtrl& dialog, const QString& title)
    {
        for (CollectionViewItem* item : dialog.items())
            if (item->item().title == title)
                return item;
        return nullptr;
    }

    // Files of the contents folder named like a download's scratch file (8 hexadecimal digits)
    // that are no content's file.
    std::vector<std::string> scratchFiles(const DCInfoDlgCollectionCtrl& dialog)
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(contentsFolder())) {
            const bool contentFile = std::any_of(dialog.items().begin(), dialog.items().end(), [&](const auto* item) {
                return item->item().path.toStdString() == entry.path().string();
            });
            if (!contentFile && std::regex_match(entry.path().filename().string(), std::regex("[0-9a-f]{8}")))
                found.push_back(entry.path().filename().string());
        }
        return found;
    }
};

} // namespace

TEST_F(StorageDownloadTest, DownloadAllFetchesFromStorageAndMovesTheFilesIntoPlace)
{
    DCInfoDlgCollectionCtrl dialog;
    int refreshes = 0;
    dialog.ShowWindow(nullptr, [&] { ++refreshes; });
    ASSERT_EQ(dialog.items().size(), 2u);
    dialog.AllDownload();
    ASSERT_TRUE(waitFor([&] {
        return std::none_of(dialog.items().begin(), dialog.items().end(),
                            [](const CollectionViewItem* item) { return item->isDownloading(); });
    }));
    for (int n = 1; n <= 2; ++n) {
        const CollectionViewItem* item = itemTitled(dialog, QString("Cloud %1").arg(n));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(readFile(item->item().path.toStdString()) == bytesOf(n)) << n;
        EXPECT_FALSE(item->isDownloadable()) << n;
        EXPECT_EQ(item->downloadButton()->text().toStdString(), localized("VLDCInfoDownloadButton_Complete"));
    }
    EXPECT_TRUE(scratchFiles(dialog).empty());
    EXPECT_EQ(refreshes, 1);
}

TEST_F(StorageDownloadTest, CancelWhileTheSignatureIsAwaitedLeavesNoFile)
{
    weblibd::FaultInjector::setFromOption(m_server->database(), "GetAwsInfo:delay=1500:1");
    DCInfoDlgCollectionCtrl dialog;
    dialog.ShowWindow(nullptr, [] {});
    CollectionViewItem* item = itemTitled(dialog, "Cloud 2");
    ASSERT_NE(item, nullptr);
    item->BeginDownload();
    ASSERT_TRUE(item->isDownloading());
    // The fault, limited to one request, is gone once the signature request reached the server.
    ASSERT_TRUE(waitFor([&] { return serverValue("SELECT count(*) FROM fault WHERE api = 'GetAwsInfo'") == "0"; }));
    item->CancelDownload();
    EXPECT_FALSE(item->isDownloadable()) << "not before the operation has stopped";
    ASSERT_TRUE(waitFor([&] { return !item->isDownloading(); }));
    EXPECT_TRUE(item->isDownloadable());
    EXPECT_FALSE(std::filesystem::exists(item->item().path.toStdString()));
    EXPECT_TRUE(scratchFiles(dialog).empty());
}
