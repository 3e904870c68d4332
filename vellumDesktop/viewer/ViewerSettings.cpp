/*
 * Keeps two on/off flags as "1" or "0", going through a new VellumConfigFile on each call and
 * caching nothing.
 */
#include "viewer/ViewerSettings.h"

#include "common/VellumConfigFile.h"

namespace {

constexpr const char* kOutlineKey = "viewer_outline";
constexpr const char* kNightKey = "viewer_night";

} // namespace

bool ViewerSettings::OutlineShown()
{
    // A missing key reads as off, and so does a stored value other than exactly "1".
    return VellumConfigFile().GetConfigInfo(kOutlineKey).value_or("0") == "1";
}

void ViewerSettings::SetOutlineShown(bool shown)
{
    VellumConfigFile().SetConfigInfo(kOutlineKey, shown ? "1" : "0");
}

bool ViewerSettings::NightMode()
{
    return VellumConfigFile().GetConfigInfo(kNightKey).value_or("0") == "1";
}

void ViewerSettings::SetNightMode(bool on)
{
    VellumConfigFile().SetConfigInfo(kNightKey, on ? "1" : "0");
}
