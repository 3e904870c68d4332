// A synchronisation in both directions from the window, with its progress dialog shown, against
// the reference server and s3rver: every report reaches the dialog on the GUI thread, also the
// storage transfers' reports made piece by piece on the synchronisation thread.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <filesystem>

#include "common/AlertPresenter.h"
#include "app/AppDelegate.h"
#include "app/MainThread.h"
#include "window/MyWindowController.h"
#include "platform/ProgressDialogController.h"
#include "tests/support/RecordingAlerts.h"
#include "cloudstorage/S3SyncStorage.h"
#include "tests/support/fixtures/SyncFixture.h"

namespace {

class SyncProgressTest : public SyncFixture { };

} // namespace

TEST_F(SyncProgressTest, EveryReportReachesTheDialogOnTheGuiThread)
{
    // A content of this library, and one the server knows whose thumbnail (large enough to
    // arrive in many pieces) lies in storage.
    localContent("dl0000000000000000000000000000001", "c1content", "Local", std::string(200000, 'l'));
    // The server signs only for objects of contents the account owns: the content comes first.
    serverContent("dl0000000000000000000000000000002", "c2content", "Remote");
    {
        S3SyncStorage storage(nullptr);
        const std::string thumb = contentsFolder() + "/thumb-source";
        writeFile(thumb, std::string(600000, 't'));
        ASSERT_TRUE(storage.SetObjectToS3(S3PutContents, "c2content_thumb", contentsFolder() + "/upload_s3", thumb));
        std::filesystem::remove(thumb);
    }

    auto alerts = std::make_shared<RecordingAlerts>();
    AlertPresenter::setCurrent(alerts);
    const int offThreadBefore = ProgressDialogController::offThreadUpdates();
    {
        MyWindowController window;
        const auto dialog = window.GetProgressDlgCtrl();
        for (const bool download : {false, true}) {
            MainThread().DetachThreadS3Sync(&window, download, &AppDelegate::RunSync);
            QElapsedTimer clock;
            clock.start();
            bool shown = false;
            while (MainThread::RunningCount() > 0 && clock.elapsed() < 60000) {
                shown = shown || dialog->window()->isVisible();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            QCoreApplication::processEvents();
            ASSERT_EQ(MainThread::RunningCount(), 0);
            EXPECT_TRUE(shown) << "the dialog is shown while the run goes on";
            EXPECT_EQ(dialog->progress()->value(), 100) << "download " << download;
        }
        EXPECT_EQ(dialog->textField()->text().toStdString(), localized("VLS3SyncComplete"));
    }
    for (const auto& message : alerts->messages())
        ADD_FAILURE() << "alert: " << message;
    AlertPresenter::setCurrent(nullptr);
    EXPECT_EQ(ProgressDialogController::offThreadUpdates(), offThreadBefore)
        << "the progress dialog was changed on the synchronisation thread";

    // The run did fetch the thumbnail from storage (its pieces were reported).
    const auto remote = infoOf(idOf("dl0000000000000000000000000000002"));
    ASSERT_TRUE(remote.thumb_filename);
    EXPECT_EQ(std::filesystem::file_size(contentsFolder() + "/" + *remote.thumb_filename), 600000u);
}
