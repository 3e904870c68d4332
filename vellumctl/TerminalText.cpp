/*
 * Filters text for a terminal, and escapes JSON, by walking the bytes as UTF-8. validSequence
 * measures one character, codePoint decodes it and IsHiddenControl judges it; Printable then drops
 * or replaces what is hidden, while EscapeHiddenControls writes it as an escape. Both walks handle
 * ASCII before they call validSequence, which gives 0 for it.
 */
#include "vellumctl/TerminalText.h"

#include <cstdio>

namespace TerminalText {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `at` (overlong forms, surrogates and values beyond
// U+10FFFF are invalid), or 0.
std::size_t validSequence(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    // Leads outside the three ranges keep length 0: continuation bytes, C0 and C1 (they could only
    // begin overlong forms) and F5 upwards.
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The second byte carries the extra limits: after E0 a value below A0 would be overlong,
        // and after ED a value above 9F would be a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After F0 a value below 90 would be overlong, and after F4 a value above 8F would pass
        // U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    // Tested before a second byte is read, so a character cut off at the end of the text is not
    // read past its end.
    if (length == 0 || at + length > text.size())
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    return length;
}

// The code point of a valid sequence of `length` bytes at `at`.
char32_t codePoint(std::string_view text, std::size_t at, std::size_t length)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (length == 1)
        return byte(0);
    // The mask removes the length bits of the lead: for E2 80 AE it is 0F, which leaves 2, and six
    // bits from each of the other two bytes make U+202E.
    char32_t value = byte(0) & (0xFFu >> (length + 1));
    for (std::size_t i = 1; i < length; ++i)
        value = value << 6 | (byte(i) & 0x3Fu);
    return value;
}

} // namespace

bool IsHiddenControl(char32_t c)
{
    return c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string EscapeHiddenControls(std::string_view json)
{
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size();) {
        const std::size_t length = static_cast<unsigned char>(json[i]) < 0x80 ? 1 : validSequence(json, i);
        if (length == 0) {
            // A byte that is not valid UTF-8 is passed on unchanged here, where Printable replaces
            // it.
            out += json[i++];
            continue;
        }
        const char32_t c = codePoint(json, i, length);
        if (IsHiddenControl(c)) {
            // The highest hidden control is U+2069, so four digits are enough, and the escape
            // takes 7 of the 8 bytes with its terminator.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out.append(json.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string Printable(std::string_view text, bool keepLineBreaks)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '\n' && keepLineBreaks)
                out += '\n';
            else if (c == '\t' || c == '\n' || c == '\r')
                out += ' ';
            else if (c >= 0x20 && c != 0x7F)
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t length = validSequence(text, i);
        if (length == 0) {
            // Steps on by one byte only, so a good character after a broken lead is kept: E2 41
            // gives the replacement and "A".
            out += kReplacement;
            ++i;
        } else {
            // C1 controls and the bidirectional controls are dropped (they reorder what follows);
            // the line and paragraph separators break lines as a line feed would.
            const char32_t code = codePoint(text, i, length);
            if (code == 0x2028 || code == 0x2029)
                out += keepLineBreaks ? '\n' : ' ';
            else if (!IsHiddenControl(code))
                out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

} // namespace TerminalText
