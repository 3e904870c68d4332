// A second computer of an account: its library learns by itself what another library of the
// account bought, says in the status bar that those purchases are not here, and its link fetches
// them. Against the reference web library and s3rver over HTTPS.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <filesystem>
#include <functional>

#include "acquisition/OpenContentsFile.h"
#include "app/AppDelegate.h"
#include "app/BackgroundSync.h"
#include "app/CancelRequest.h"
#include "app/MainThread.h"
#include "common/AlertPresenter.h"
#include "common/VellumConfigFile.h"
#include "common/VellumUtilPath.h"
#include "database/VellumDB_Identity.h"
#include "download/DCInfoDlgCollectionCtrl.h"
#include "library/LibraryStartup.h"
#include "tests/support/RecordingAlerts.h"
#include "tests/support/fixtures/SyncFixture.h"
#include "window/LibraryCloudStatus.h"
#include "window/MyWindowController.h"
#include "platform/ProgressDialogController.h"

namespace fs = std::filesystem;

namespace {

// Runs the main thread's events until the condition holds (at most `ms`).
bool waitUntil(const std::function<bool()>& condition, int ms = 90000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Saves a picture of the window when the run asks for them ($VELLUM_SHOTS_DIR).
void shoot(QWidget* window, const char* name)
{
    const QByteArray folder = qgetenv("VELLUM_SHOTS_DIR");
    if (!folder.isEmpty())
        window->grab().save(QString::fromUtf8(folder) + "/" + name);
}

class BackgroundSyncTest : public SyncFixture {
protected:
    // This computer becomes a new one of the same account: a new library (a new library ID)
    // with no contents, keeping the settings that reach the servers.
    void becomeANewComputer()
    {
        for (const auto kind : {VellumUtil::LibraryDB, VellumUtil::IdentityDB})
            fs::remove(*VellumUtil::GetFilePath(kind));
        fs::remove_all(*VellumUtil::GetDirPath(VellumUtil::ContentsDir));
        LibraryStartup::InitFolderAndDataBase();
        VellumDB_Identity identity(*VellumUtil::GetFilePath(VellumUtil::IdentityDB));
        identity.OpenContents_DB();
        identity.InsertData({"aid", kUser});
        identity.InsertData({"ac", kAccessCode});
        LibraryStartup::Run();
    }
};

} // namespace

TEST_F(BackgroundSyncTest, ANewComputerKnowsThePurchasesOfTheAccountWithoutBeingAsked)
{
    // Another library of the account registers three purchases and saves them to the web
    // library and cloud storage.
    const std::string firstLibrary = libraryId();
    for (const char* title : {"Alpha", "Beta", "Gamma"}) {
        std::string label;
        OpenFile(purchase(stock("QNPDF", std::string("Store Title ") + title)), nullptr, label);
    }
    {
        CancelRequest cancel;
        AppDelegate::RunSync(nullptr, false, cancel);
    }
    becomeANewComputer();
    ASSERT_NE(libraryId(), firstLibrary);
    ASSERT_TRUE(localRows().empty());
    VellumConfigFile().SetConfigInfo("auto_sync_interval", "30");

    auto alerts = std::make_shared<RecordingAlerts>();
    AlertPresenter::setCurrent(alerts);
    {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        MyWindowController* window = delegate.windowController();
        LibraryCloudStatus* status = window->cloudStatus();
        // No command: the run at start goes by itself, shown in the status bar, not in a dialog.
        ASSERT_TRUE(waitUntil([&] { return delegate.backgroundSync()->isRunning(); }, 5000));
        EXPECT_EQ(delegate.backgroundSync()->timer().interval(), 30 * 60 * 1000);
        shoot(window->window(), "status-background-sync.png");
        ASSERT_TRUE(waitUntil([&] { return !delegate.backgroundSync()->isRunning(); }));
        EXPECT_FALSE(window->GetProgressDlgCtrl()->window()->isVisible());
        EXPECT_FALSE(status->syncLabel()->isVisible()) << status->syncLabel()->text().toStdString();

        EXPECT_EQ(localRows().size(), 3u) << "the library knows the account's three contents";
        EXPECT_EQ(status->missingCount(), 3);
        EXPECT_TRUE(status->missingLabel()->isVisible());
        EXPECT_TRUE(status->missingLabel()->text().contains("3 purchases are not on this computer"))
            << status->missingLabel()->text().toStdString();
        shoot(window->window(), "status-not-on-this-computer.png");

        // The link opens the download dialog, whose download-all fetches them.
        emit status->missingLabel()->linkActivated(QStringLiteral("download"));
        ASSERT_EQ(window->dcInfoDlgArray().size(), 1u);
        DCInfoDlgCollectionCtrl* dialog = window->dcInfoDlgArray().front().get();
        EXPECT_TRUE(dialog->window()->isVisible());
        dialog->AllDownload();
        ASSERT_TRUE(waitUntil([&] { return !dialog->isDownloading(); }));
        window->RefreshLibraryViews();
        EXPECT_EQ(status->missingCount(), 0);
        EXPECT_FALSE(status->missingLabel()->isVisible());
    }
    for (const auto& message : alerts->messages())
        ADD_FAILURE() << "alert: " << message;
    AlertPresenter::setCurrent(nullptr);
    for (const auto& row : localRows())
        EXPECT_TRUE(fs::is_regular_file(contentsFolder() + "/" + row.file_name.value_or("?"))) << *row.download_id;
}

// A run nobody asked for that fails says so quietly, with a Retry link: no alert box.
TEST_F(BackgroundSyncTest, AFailedBackgroundRunIsAQuietStatusLineWithRetry)
{
    VellumConfigFile().SetConfigInfo("auto_sync_interval", "30");
    m_server->stop();
    auto alerts = std::make_shared<RecordingAlerts>();
    AlertPresenter::setCurrent(alerts);
    {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        LibraryCloudStatus* status = delegate.windowController()->cloudStatus();
        int ended = 0;
        bool succeeded = true;
        QObject::connect(delegate.backgroundSync(), &BackgroundSync::runEnded, [&](bool ok) {
            ++ended;
            succeeded = ok;
        });
        ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
        EXPECT_FALSE(succeeded);
        EXPECT_TRUE(status->syncLabel()->isVisible());
        EXPECT_TRUE(status->syncLabel()->text().contains("Synchronisation failed"))
            << status->syncLabel()->text().toStdString();
        EXPECT_TRUE(status->syncLabel()->text().contains("href=\"retry\""));
        EXPECT_TRUE(alerts->messages().empty());

        // Retry runs again (and fails again, quietly).
        emit status->syncLabel()->linkActivated(QStringLiteral("retry"));
        EXPECT_TRUE(delegate.backgroundSync()->isRunning());
        ASSERT_TRUE(waitUntil([&] { return ended == 2; }));
        EXPECT_TRUE(alerts->messages().empty());

        // Turned off in the View menu: no timer, no run at the next occasion.
        auto* never = delegate.windowController()->window()->findChild<QAction*>("actionAutoSync0");
        ASSERT_TRUE(never);
        never->trigger();
        EXPECT_EQ(VellumConfigFile().GetConfigInfo("auto_sync_interval").value_or(""), "0");
        EXPECT_FALSE(delegate.backgroundSync()->timer().isActive());
        delegate.backgroundSync()->networkCameBack();
        EXPECT_FALSE(delegate.backgroundSync()->isRunning());
    }
    AlertPresenter::setCurrent(nullptr);
}
