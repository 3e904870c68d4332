#pragma once

// The settings of the synchronisations nobody asks for: "auto_sync_interval" (minutes between
// two runs while the window is open; "0" turns them off, together with the runs at start and
// when the network comes back) and "auto_download" ("1": purchases the web library knows but
// this computer lacks are downloaded after such a run).
class AutoSyncSettings final {
public:
    static constexpr int kDefaultIntervalMinutes = 30;
    // The longest interval kept: a day. Longer (or unreadable) values count as the default.
    static constexpr int kMaxIntervalMinutes = 24 * 60;
    // The intervals the menu offers; 0 is "never".
    static constexpr int kOfferedMinutes[] = {0, 15, 30, 60};

    static int IntervalMinutes();
    static void SetIntervalMinutes(int minutes);
    static bool DownloadsNewPurchases();
    static void SetDownloadsNewPurchases(bool on);
};
