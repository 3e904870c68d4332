#pragma once
#include <string>

// Where the running program's parts lie. Two layouts share one code path:
// - an application folder (the build tree, an unpacked bundle, $VELLUM_BUNDLE): <folder>/bin,
//   <folder>/Resources, <folder>/VellumResource, and the library in <folder>/Vellum;
// - a system install (<prefix>/bin, <prefix>/share/vellum-desktop/Resources, <prefix>/lib/vellum-desktop),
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
// The folder that holds Resources/ (Info.plist, custom.plist, strings tables, images): the bundle
// when $VELLUM_BUNDLE has them, else the running program's (<prefix>/share/vellum-desktop in a
// system install). QNBundle::mainBundle() is this folder.
std::string GetResourceBundlePath();
// GetResourceBundlePath() + "/Resources".
std::string GetResourcesPath();
// Private helper programs and plug-ins (restart helper, browser plug-ins).
std::string GetHelpersPath();
// $XDG_DATA_HOME when it is absolute, else .local/share in the user's home as QNUtil::homeDirectory()
// finds it: the library and the installation key then stay in one home when $HOME is unset.
std::string GetUserDataHome();
// The folder that holds the library folder "Vellum" (VellumUtil::GetMyAppPath()).
std::string GetLibraryParentPath();

} // namespace VellumUtil
