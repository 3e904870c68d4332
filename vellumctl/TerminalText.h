#pragma once
#include <string>
#include <string_view>

// Text from outside (titles, label names, server answers, error reasons) made safe to print on
// a terminal: no control character reaches it, so nothing read from a library or a server can
// move the cursor, retitle the window, clear the screen or forge lines. Stateless.
namespace TerminalText {

// Tab, line feed and carriage return become a space (a line feed stays with `keepLineBreaks`);
// every other C0 control, DEL and C1 control (U+0080-U+009F) is removed; a byte that is not
// part of valid UTF-8 becomes U+FFFD. Everything else is kept as it is.
std::string Printable(std::string_view text, bool keepLineBreaks = false);

} // namespace TerminalText
