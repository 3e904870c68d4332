// What vellumctl prints of outside text: no terminal control gets through, text stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vellumctl/TerminalText.h"

TEST(TerminalText, ControlsAreRemovedAndTextKept)
{
    struct Case {
        const char* what;
        std::string in;
        std::string out;
        bool keepLineBreaks = false;
    };
    const std::vector<Case> cases = {
        {"plain", "Plain title 1", "Plain title 1"},
        {"UTF-8 letters", "\u65e5\u672c \u00e9t\u00e9 \U0001F600", "\u65e5\u672c \u00e9t\u00e9 \U0001F600"},
        {"escape sequence", "a\x1b[2Jb", "a[2Jb"},
        {"window title", "\x1b]0;owned\x07title",
         "]0;owned"
         "title"},
        {"line breaks and tabs", "one\r\ntwo\tthree", "one  two three"},
        {"line breaks kept for messages", "one\r\ntwo", "one \ntwo", true},
        {"NUL, DEL",
         std::string("a\0b\x7f"
                     "c",
                     5),
         "abc"},
        {"C1 controls",
         "a\xc2\x9b"
         "31mb\xc2\x85"
         "c\xc2\xa0"
         "d",
         "a31mbc\xc2\xa0"
         "d"},
        {"8-bit CSI byte",
         "a\x9b"
         "31m",
         "a\xef\xbf\xbd"
         "31m"},
        {"broken and overlong UTF-8", "\xe6\x97 x \xc0\xaf \xed\xa0\x80",
         "\xef\xbf\xbd\xef\xbf\xbd x \xef\xbf\xbd\xef\xbf\xbd "
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalText::Printable(c.in, c.keepLineBreaks), c.out) << c.what;
}
