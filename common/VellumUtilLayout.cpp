/*
 * Works out where the program's resources, helpers and library lie. The location of the running
 * executable gives a prefix, the files found under it decide between the two layouts, and the
 * other paths follow from these. Environment variables are read again on each call and take
 * precedence, while the prefix and the system-install answer are kept after first use.
 */
#include "common/VellumUtilLayout.h"

#include <cstdlib>
#include <unistd.h>

#include "common/QNUtilFile.h"

namespace VellumUtil {

namespace {

constexpr const char* kSystemDataName = "vellum-desktop";

// A variable set to nothing counts as unset. Trailing slashes go so that callers can append
// "/...": "/opt/v//" gives "/opt/v", but "/" stays.
std::string environmentPath(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return {};
    std::string path = value;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string systemResourceBundle()
{
    return GetProgramPrefix() + "/share/" + kSystemDataName;
}

// Resources directly under the prefix rule out a system install, even when the shared folder
// exists too.
bool programIsSystemInstall()
{
    // The program never moves, so the answer is looked up once.
    static const bool system = !QNUtil::fileExists(GetProgramPrefix() + "/Resources") &&
                               QNUtil::fileExists(systemResourceBundle() + "/Resources/Info.plist");
    return system;
}

} // namespace

std::string GetUserDataHome()
{
    if (std::string xdg = environmentPath("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
        return xdg;
    return QNUtil::homeDirectory() + "/.local/share";
}

std::string GetProgramPrefix()
{
    static const std::string prefix = [] {
        char buffer[4096];
        // readlink adds no terminating NUL, so the string is built from the returned length.
        // "/usr/bin/app" loses two components and gives "/usr".
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0)
            return std::string(".");
        // <prefix>/bin/<program>
        return QNUtil::deletingLastPathComponent(
            QNUtil::deletingLastPathComponent(std::string(buffer, static_cast<std::size_t>(n))));
    }();
    return prefix;
}

InstallLayout GetInstallLayout()
{
    if (!environmentPath("VELLUM_BUNDLE").empty() || !programIsSystemInstall())
        return InstallLayout::ApplicationFolder;
    return InstallLayout::System;
}

std::string GetApplicationFolder()
{
    if (std::string bundle = environmentPath("VELLUM_BUNDLE"); !bundle.empty())
        return bundle;
    return GetProgramPrefix();
}

std::string GetResourceBundlePath()
{
    // A bundle without Resources is passed over here, although GetApplicationFolder still returns
    // it, so the two folders can differ.
    if (std::string bundle = environmentPath("VELLUM_BUNDLE");
        !bundle.empty() && QNUtil::fileExists(bundle + "/Resources"))
        return bundle;
    if (programIsSystemInstall())
        return systemResourceBundle();
    return GetProgramPrefix();
}

std::string GetResourcesPath()
{
    return GetResourceBundlePath() + "/Resources";
}

std::string GetHelpersPath()
{
    if (GetInstallLayout() == InstallLayout::System)
        return GetProgramPrefix() + "/lib/" + kSystemDataName;
    return GetApplicationFolder() + "/VellumResource";
}

std::string GetLibraryParentPath()
{
    if (std::string library = environmentPath("VELLUM_LIBRARY"); !library.empty())
        return library;
    if (GetInstallLayout() == InstallLayout::System)
        return GetUserDataHome() + "/" + kSystemDataName;
    return GetApplicationFolder();
}

} // namespace VellumUtil
