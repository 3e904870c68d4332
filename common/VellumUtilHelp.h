#pragma once
#include <string>

namespace VellumUtil {

// <support link page>?help_id=<id>&local=<"Locale" text>[&ver=<version>]
std::string GetHelpURL(int helpId, const std::string& version);
// The custom "HelpURL" (or the support link page) + "?ver=0.90.0".
std::string GetHelpPageURL();
// Opens GetHelpPageURL in the user's browser.
void openHelp();

} // namespace VellumUtil
