#pragma once
#include <string>
#include <string_view>

// Text from outside (titles, label names, server answers, error reasons) made safe to print on
// a terminal: no control character reaches it, so nothing read from a library or a server can
// move the cursor, retitle the window, clear the screen or forge lines. Stateless.
namespace TerminalText {

// Tab, line feed, carriage return and the line and paragraph separators (U+2028, U+2029) become
// a space (a line break with `keepLineBreaks`); every other C0 control, DEL, C1 control
// (U+0080-U+009F) and bidirectional control (U+061C, U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069) is removed; a byte that is not part of valid UTF-8 becomes U+FFFD. Everything
// else is kept as it is.
std::string Printable(std::string_view text, bool keepLineBreaks = false);

// Whether a character beyond the C0 controls can change what a terminal or a text view shows
// without being seen: DEL, the C1 controls, the bidirectional controls and the line and paragraph
// separators.
bool IsHiddenControl(char32_t c);

// A JSON text with every such character written as a \uXXXX escape: they stand only inside
// strings, where the escape means the same character.
std::string EscapeHiddenControls(std::string_view json);

} // namespace TerminalText
