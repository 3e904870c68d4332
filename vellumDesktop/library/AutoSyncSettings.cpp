/*
 * Reads and writes the automatic synchronisation settings in the configuration file, keeping the
 * interval within its range in both directions.
 */
#include "library/AutoSyncSettings.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "common/VellumConfigFile.h"

namespace {

constexpr const char* kIntervalKey = "auto_sync_interval";
constexpr const char* kDownloadKey = "auto_download";

} // namespace

int AutoSyncSettings::IntervalMinutes()
{
    const auto text = VellumConfigFile().GetConfigInfo(kIntervalKey);
    if (!text)
        return kDefaultIntervalMinutes;
    int minutes = -1;
    // from_chars stops at the first character that is no digit, so the whole text must be used up:
    // "45min" and "1441" give the default, "0" is kept.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), minutes);
    if (error != std::errc() || end != text->data() + text->size() || minutes < 0 || minutes > kMaxIntervalMinutes)
        return kDefaultIntervalMinutes;
    return minutes;
}

void AutoSyncSettings::SetIntervalMinutes(int minutes)
{
    // Values out of range are clamped here, not replaced by the default: 2000 is stored as 1440.
    VellumConfigFile().SetConfigInfo(kIntervalKey, std::to_string(std::clamp(minutes, 0, kMaxIntervalMinutes)));
}

bool AutoSyncSettings::DownloadsNewPurchases()
{
    return VellumConfigFile().GetConfigInfo(kDownloadKey).value_or("0") == "1";
}

void AutoSyncSettings::SetDownloadsNewPurchases(bool on)
{
    VellumConfigFile().SetConfigInfo(kDownloadKey, on ? "1" : "0");
}
