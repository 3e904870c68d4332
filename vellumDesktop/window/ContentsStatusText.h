#pragma once
#include <QString>

// The status bar's text about the shown contents, from the strings tables with the plural form
// each number asks for: "6 contents, 1 selected", filtered "3 of 6 contents".
class ContentsStatusText final {
public:
    // `shown` of the label's `total` contents are shown (equal when nothing is filtered out).
    static QString text(int shown, int total, bool filtered, int selected);

private:
    // The entry "<key>.one" or "<key>.other", with the numbers put in.
    static QString plural(const char* key, int count);
};
