#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace VellumText {

// Turns what a user typed into a search of the text index: every word must be found, and words
// in double quotes must be found together in that order ("a phrase"). The words only ever reach
// the index as quoted strings, so nothing typed can become a search operator (NEAR, OR, a column
// filter) or a syntax error; an unclosed quote runs to the end. Safe on any thread.
class TextQuery final {
public:
    // The FTS5 query expression, or nothing when the text holds no word to look for.
    static std::optional<std::string> Expression(std::string_view typed);
};

} // namespace VellumText
