// vellumDesktop: the library of purchased publications, as a desktop application.
#include <QApplication>
#include <QIcon>
#include <exception>

#include "AlertPresenter.h"
#include "AppDelegate.h"
#include "AppStartup.h"
#include "FrameworkException.h"
#include "OpenContentsFile.h"
#include "QNBundle.h"
#include "QNUtilSystem.h"
#include "ResourceImage.h"
#include "StringResource.h"
#include "VellumUtilPath.h"
#include "WidgetAlertPresenter.h"

namespace {

// Shows an error of the start-up under the application's title and gives the exit status.
int showStartupError(const FrameworkException& error)
{
    error.alertPanel(QNBundle::mainBundle()->identifier(), "VellumDesktop");
    return 1;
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
        // "-cmd open -i <data file>": the content is registered before the window opens, into a
        // library that exists even on the very first start.
        if (const auto file = AppStartup::CommandLineFile(argc, argv)) {
            AppDelegate::InitFolderAndDataBase();
            OpenKRF(*file, nullptr);
        }

        AppDelegate delegate;
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
        delegate.applicationDidFinishLaunching();
        return QApplication::exec();
    } catch (const FrameworkException& error) {
        return showStartupError(error);
    } catch (const std::exception& error) {
        return showStartupError(FrameworkException("", error.what()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AlertPresenter::setCurrent(std::make_shared<WidgetAlertPresenter>());
    const int status = run(app, argc, argv);
    // Alerts after the application has gone go to standard error.
    AlertPresenter::setCurrent(nullptr);
    return status;
}
