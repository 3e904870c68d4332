// What vellumctl prints of outside text: no terminal control gets through, text stays.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "vellumctl/JsonOutput.h"
#include "vellumctl/TerminalText.h"

TEST(TerminalText, ControlsAreRemovedAndTextKept)
{
    struct Case {
        const char* what;
        std::string in;
        std::string out;
        bool keepLineBreaks = false;
    };
    // Removed controls leave nothing behind, but the visible rest of an escape sequence stays as
    // harmless text. CR, LF and tab each become one space, so CR LF gives two; with keepLineBreaks
    // only the LF survives. Invalid UTF-8 gives one U+FFFD per byte: the two-byte fragment gives
    // two, the encoded surrogate three. Literals are split where a following letter or digit would
    // be read as part of the hex escape, and the NUL case needs its length of 5 because a C string
    // would end at the NUL.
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
        {"bidirectional controls", "\u202eexe.txt \u2066a\u2069 \u200fb\u200e \u061cc", "exe.txt a b c"},
        {"line and paragraph separators", "one\u2028two\u2029three", "one two three"},
        {"separators kept as breaks for messages", "one\u2028two", "one\ntwo", true},
        {"broken and overlong UTF-8", "\xe6\x97 x \xc0\xaf \xed\xa0\x80",
         "\xef\xbf\xbd\xef\xbf\xbd x \xef\xbf\xbd\xef\xbf\xbd "
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalText::Printable(c.in, c.keepLineBreaks), c.out) << c.what;
}

// --json output: the characters a terminal acts on without showing them are escaped, so the
// document parses back to the same text.
TEST(TerminalText, JsonEscapesInvisibleControls)
{
    // Mixes controls with ordinary non-ASCII letters, because escaping everything outside ASCII
    // would also pass the search for raw controls.
    const std::string title = "a\x7f"
                              "b\u009bc\u202ed\u2066e\u2028f\u2029g\x1b \u00e9\u65e5";
    nlohmann::ordered_json document;
    document["title"] = title;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    JsonOutput::Print(out, document);
    // The stream was just written, so it must be repositioned before reading.
    std::rewind(out);
    std::string text;
    // c is an int so that EOF stays distinct from a 0xFF byte.
    for (int c; (c = std::fgetc(out)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(out);
    for (const char* raw : {"\x7f", "\u009b", "\u202e", "\u2066", "\u2028", "\u2029", "\x1b"})
        EXPECT_EQ(text.find(raw), std::string::npos) << text;
    // The escapes are lowercase with four digits, while the accented and Japanese letters stay as
    // plain UTF-8.
    EXPECT_NE(text.find("a\\u007fb\\u009bc\\u202ed\\u2066e\\u2028f\\u2029g\\u001b \u00e9\u65e5"), std::string::npos)
        << text;
    EXPECT_EQ(nlohmann::json::parse(text)["title"], title);
}
