#pragma once
#include <string_view>

// Version texts such as "0.90.10" compared the way people read them: runs of digits compared as
// numbers (so 0.90.10 is newer than 0.90.9), everything else compared as text.
class AppVersion final {
public:
    // Negative when a is older than b, 0 when they are the same version, positive when newer.
    // Trailing zero components do not count: "1.0" and "1.0.0" are the same version.
    static int Compare(std::string_view a, std::string_view b);
};
