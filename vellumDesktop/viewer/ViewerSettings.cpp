#include "viewer/ViewerSettings.h"

#include "common/VellumConfigFile.h"

namespace {

constexpr const char* kOutlineKey = "viewer_outline";

} // namespace

bool ViewerSettings::OutlineShown()
{
    return VellumConfigFile().GetConfigInfo(kOutlineKey).value_or("0") == "1";
}

void ViewerSettings::SetOutlineShown(bool shown)
{
    VellumConfigFile().SetConfigInfo(kOutlineKey, shown ? "1" : "0");
}
