// vellumDesktop: the library of purchased publications, as a desktop application.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>
#include <unistd.h>

#include "common/AlertPresenter.h"
#include "app/AppDelegate.h"
#include "app/AppStartup.h"
#include "app/FirstPaintProbe.h"
#include "download/DCInfoDlgCollectionCtrl.h"
#include "common/FrameworkException.h"
#include "library/ErrorReport.h"
#include "app/MainThread.h"
#include "window/MyWindowController.h"
#include "acquisition/OpenContentsFile.h"
#include "common/QNBundle.h"
#include "common/QNUtilSystem.h"
#include "platform/QuitSignals.h"
#include "platform/ResourceImage.h"
#include "platform/SingleInstance.h"
#include "common/StringResource.h"
#include "common/VellumConfigFile.h"
#include "common/VellumServerUtil.h"
#include "common/VellumUtilPath.h"
#include "platform/WidgetAlertPresenter.h"

namespace {

// --help and --version are answered before anything needs a display, so that they work in a
// terminal without one; the exit status, or nothing when the program is to start.
std::optional<int> answerInformationRequest(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs("usage: vellumDesktop [DATAFILE]\n"
                       "       vellumDesktop -cmd open -i DATAFILE\n"
                       "       vellumDesktop --help | --version\n"
                       "Opens the library window. A DATAFILE (a purchase a store handed over) is registered\n"
                       "into the library; a second start hands it to the window already running.\n"
                       "The command line vellumctl does the same without a window.\n",
                       stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vellumDesktop %s\n", VellumUtil::kAppVersion);
            return 0;
        }
    }
    return std::nullopt;
}

// Shows an error of the start-up under the application's title and gives the exit status.
int showStartupError(const FrameworkException& error)
{
    error.alertPanel(QNBundle::mainBundle()->identifier(), "VellumDesktop");
    return 1;
}

// A file handed over by the desktop arrives as a path; a relative one is the caller's.
QString absolute(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath();
}

// A file-open run still going at quit is given a little time to end: it hands its window updates
// to this thread and must not find the application gone.
void waitForFileOpenRuns()
{
    QElapsedTimer clock;
    clock.start();
    while (MainThread::RunningCount() > 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

int run(QApplication& app, int argc, char** argv)
{
    try {
        QApplication::setApplicationName(QString::fromStdString(StringResource::getAppName()));
        QApplication::setWindowIcon(ResourceImage::icon(QStringLiteral("global.tiff")));

        if (!AppStartup::IsSupportedOSVersion(QNUtil::getOSVer())) {
            AppStartup::ShowInvalidOSVersionAlert();
            return 1;
        }
        AppStartup::CheckBundlePath(VellumUtil::GetMyAppPath());
        AppStartup::SeedRandom();

        // One running instance per application folder and user: a later launch hands its file
        // to the running one and ends.
        const auto launchFile = AppStartup::LaunchFile(argc, argv);
        SingleInstance instance(SingleInstance::SocketPath(QString::fromStdString(VellumUtil::GetMyAppPath()),
                                                           QString::number(::getuid())));
        switch (instance.Start(launchFile ? absolute(*launchFile) : QString())) {
        case SingleInstance::Role::HandedOver:
            return 0;
        case SingleInstance::Role::Failed:
            // Another launch holds the folder but neither answers nor ends: running a second
            // window on the same library would let both write it.
            return showStartupError(FrameworkException(
                "", QNBundle::mainBundle()->localizedString("VLErrAnotherInstanceStarting", std::nullopt)));
        case SingleInstance::Role::Running:
            break;
        }

        // "-cmd open -i <data file>": the content is registered before the window opens, into a
        // library that exists even on the very first start.
        const auto commandFile = AppStartup::CommandLineFile(argc, argv);
        if (commandFile) {
            AppDelegate::InitFolderAndDataBase();
            // The library's own certificate authorities count from the first download on.
            VellumServerUtil::ApplyCABundleSetting(VellumConfigFile());
            OpenKRF(*commandFile, nullptr);
        }

        AppDelegate delegate;
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
        QObject::connect(&instance, &SingleInstance::fileHandedOver, &delegate, [&delegate](const QString& path) {
            if (!path.isEmpty())
                delegate.applicationOpenFile(path);
            if (MyWindowController* window = delegate.windowController()) {
                window->window()->raise();
                window->window()->activateWindow();
            }
        });
        delegate.applicationWillFinishLaunching();
        delegate.applicationDidFinishLaunching();
        if (MyWindowController* window = delegate.windowController())
            FirstPaintProbe::watch(window->window());
        // A file given as a plain argument goes the way of a file the desktop opens.
        if (launchFile && !commandFile && !delegate.quittingForUpdate()) {
            const QString path = absolute(*launchFile);
            QTimer::singleShot(0, &delegate, [&delegate, path] { delegate.applicationOpenFile(path); });
        }
        // From here a termination signal quits as the menu's Quit does.
        QuitSignals quitSignals;
        QObject::connect(&quitSignals, &QuitSignals::quitRequested, &delegate, [&delegate] {
            if (MyWindowController* window = delegate.windowController())
                window->window()->close();
        });
        const int status = QApplication::exec();
        waitForFileOpenRuns();
        return status;
    } catch (...) {
        ErrorReport::Alert(std::current_exception(), QNBundle::mainBundle()->identifier(), "VellumDesktop");
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto status = answerInformationRequest(argc, argv))
        return *status;
    QApplication app(argc, argv);
    AlertPresenter::setCurrent(std::make_shared<WidgetAlertPresenter>());
    const int status = run(app, argc, argv);
    // The downloads of a download dialog that went with the window stop on their own threads.
    QElapsedTimer clock;
    clock.start();
    while (DCInfoDlgCollectionCtrl::ClosingCount() > 0 && clock.elapsed() < 10000) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Alerts after the application has gone go to standard error.
    AlertPresenter::setCurrent(nullptr);
    return status;
}
