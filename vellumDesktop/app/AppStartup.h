#pragma once
#include <optional>
#include <string>

#include "common/QNUtilSystem.h"

// The checks the process makes before the application starts.
class AppStartup final {
public:
    // The oldest kernel this application runs on: Linux 3.2.
    static constexpr int kMinimumMajor = 3;
    static constexpr int kMinimumMinor = 2;

    static bool IsSupportedOSVersion(const QNUtil::OSVer& version);
    // Raises "VellumDesktopException" (code 0, the localized "VLErrHaveSpaceInPath" filled with
    // the path) when the application folder's path contains a blank.
    static void CheckBundlePath(const std::string& bundlePath);
    // The data file given with "-cmd open -i <path>"; nothing for any other command line.
    static std::optional<std::string> CommandLineFile(int argc, const char* const* argv);
    // The data file a launch names: the one of "-cmd open -i <path>", or a lone plain argument
    // (how the desktop hands over a file); nothing else.
    static std::optional<std::string> LaunchFile(int argc, const char* const* argv);
    // Seeds the C library's random generator from the system's entropy source.
    static void SeedRandom();
    // Shows the "InvalidOSVer" alert. Main thread only, with a QApplication.
    static void ShowInvalidOSVersionAlert();
};
