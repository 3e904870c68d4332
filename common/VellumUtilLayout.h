#pragma once
#include <string>

// Where the running program's parts lie. Two layouts share one code path:
// - an application folder (the build tree, an unpacked bundle, $VELLUM_BUNDLE): <folder>/bin,
//   <folder>/Resources, <folder>/VellumResource, and the library in <folder>/Vellum;
// - a system install (<prefix>/bin, <prefix>/share/vellum-desktop, <prefix>/lib/vellum-desktop),
//   where the prefix is read-only and shared, so the library lives per user under
//   $XDG_DATA_HOME/vellum-desktop.
// $VELLUM_LIBRARY names the folder that holds the library ("Vellum") in either layout.
namespace VellumUtil {

enum class InstallLayout { ApplicationFolder, System };

InstallLayout GetInstallLayout();
// The folder above the running program's bin/.
std::string GetProgramPrefix();
// The application folder of the application-folder layout: $VELLUM_BUNDLE, else the program prefix.
std::string GetApplicationFolder();
// Info.plist, custom.plist, strings tables and images: the bundle's Resources when $VELLUM_BUNDLE
// has them, else the running program's.
std::string GetResourcesPath();
// Private helper programs and plug-ins (restart helper, browser plug-ins).
std::string GetHelpersPath();
// The folder that holds the library folder "Vellum".
std::string GetLibraryParentPath();

} // namespace VellumUtil
