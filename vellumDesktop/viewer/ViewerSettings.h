#pragma once

// The built-in display's application settings, in the user's settings file: "viewer_outline"
// ("1": the outline panel is open beside the page).
class ViewerSettings final {
public:
    static bool OutlineShown();
    static void SetOutlineShown(bool shown);
};
