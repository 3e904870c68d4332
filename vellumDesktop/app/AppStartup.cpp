/*
 * Stateless helpers for the moments before the application starts: they judge a kernel version,
 * refuse an application folder with a blank in its path, find the data file on the command line
 * and seed std::rand. LaunchFile asks CommandLineFile first, so the "-cmd open" form wins over a
 * lone argument.
 */
#include "app/AppStartup.h"

#include <cstdlib>
#include <random>

#include "common/QNBundle.h"
#include "common/QNException.h"
#include "common/QNUtilOptions.h"
#include "common/StringResource.h"
#include "platform/VellumAlertPanel.h"

bool AppStartup::IsSupportedOSVersion(const QNUtil::OSVer& version)
{
    // The minor number counts only when the majors are equal: 3.2 and 4.0 pass, 3.1 and 2.6 do
    // not.
    return version.major > kMinimumMajor || (version.major == kMinimumMajor && version.minor >= kMinimumMinor);
}

void AppStartup::CheckBundlePath(const std::string& bundlePath)
{
    if (bundlePath.find(' ') == std::string::npos)
        return;
    // The path is put in place of the placeholder as text: a path is never a format.
    std::string text = QNBundle::mainBundle()->localizedString("VLErrHaveSpaceInPath", std::nullopt);
    // Only the first "%s" is replaced; a text without one gets the path appended, so the message
    // names the folder either way.
    if (const auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, bundlePath);
    else
        text += " " + bundlePath;
    throw QNException(QNExceptionName::kDesktop, 0, text);
}

std::optional<std::string> AppStartup::CommandLineFile(int argc, const char* const* argv)
{
    if (QNUtil::GetOptStr(argc, argv, "-cmd", "") != "open")
        return std::nullopt;
    return QNUtil::GetOptStr(argc, argv, "-i", "");
}

std::optional<std::string> AppStartup::LaunchFile(int argc, const char* const* argv)
{
    if (auto file = CommandLineFile(argc, argv))
        return file;
    // argc counts the program name, so 2 means exactly one argument. An empty argument, or one
    // that begins with '-', is not taken as a file.
    if (argc == 2 && argv[1][0] != '\0' && argv[1][0] != '-')
        return std::string(argv[1]);
    return std::nullopt;
}

void AppStartup::SeedRandom()
{
    std::random_device entropy;
    std::srand(entropy());
}

void AppStartup::ShowInvalidOSVersionAlert()
{
    std::unique_ptr<VellumAlertPanel> panel(VellumAlertPanel::alertWithMessageText(
        QString::fromStdString(StringResource::getAppName()),
        QString::fromStdString(QNBundle::mainBundle()->localizedString("InvalidOSVer", std::nullopt)), 450, 150,
        QString::fromStdString(QNBundle::mainBundle()->localizedString("VLButtonOK", std::nullopt))));
    panel->runModal();
}
