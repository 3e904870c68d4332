#pragma once

// The built-in display's application settings, in the user's settings file: "viewer_outline"
// ("1": the outline panel is open beside the page) and "viewer_night" ("1": pages are drawn with
// their colours inverted, for reading in the dark; printing is never inverted).
class ViewerSettings final {
public:
    static bool OutlineShown();
    static void SetOutlineShown(bool shown);
    static bool NightMode();
    static void SetNightMode(bool on);
};
