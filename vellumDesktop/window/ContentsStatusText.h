#pragma once
#include <QString>

// The status bar's text about the shown contents, from the strings tables with the plural form
// each number asks for: "6 contents, 1 selected", filtered "3 of 6 contents".
class ContentsStatusText final {
public:
    // `shown` of the label's `total` contents are shown (equal when nothing is filtered out).
    static QString text(int shown, int total, bool filtered, int selected);
    // The entry "<key>.one" or "<key>.other" for the count (the numbers still to put in).
    static QString plural(const char* key, int count);
};
