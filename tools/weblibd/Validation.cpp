/*
 * Checks the form of texts from outside before they are used in names, addresses or queries. The
 * functions keep no state, measure length in bytes and only say yes or no.
 */
#include "tools/weblibd/Validation.h"

#include <cstdint>

namespace weblibd {

namespace Validation {

bool isIdentifier(std::string_view text, std::size_t maxLength)
{
    if (text.empty() || text.size() > maxLength) {
        return false;
    }
    for (char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                  c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Accepts 1 to 255 bytes of well-formed UTF-8 without control characters and without & = % + /,
// which have a meaning in forms and paths.
bool isContentsId(std::string_view text)
{
    if (text.empty() || text.size() > 255) {
        return false;
    }
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7f ||
                std::string_view("&=%+/").find(static_cast<char>(lead)) != std::string_view::npos) {
                return false;
            }
            ++i;
            continue;
        }
        // Multi-byte UTF-8: a valid lead byte, the right number of continuation bytes, no
        // overlong or surrogate forms.
        std::size_t length = 0;
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
        }
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        // The shift leaves just the payload bits of the lead byte: for length 3 the mask is 0x0f.
        // The bytes E3 81 82 thus give 3, then 0xC1, then 0x3042.
        std::uint32_t code = lead & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3f);
        }
        // Indexed by length, the smallest code that needs that many bytes. E0 80 80 decodes to 0,
        // below 0x800, and is refused as overlong; ED A0 80 gives the surrogate 0xD800.
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
            return false;
        }
        i += length;
    }
    return true;
}

bool isUserId(std::string_view text)
{
    if (text.empty() || text.size() > 128) {
        return false;
    }
    for (char c : text) {
        // Testing one character at a time reuses the identifier alphabet and leaves the length
        // limit to the check above.
        if (c != '@' && !isIdentifier(std::string_view(&c, 1))) {
            return false;
        }
    }
    return true;
}

// Limits the length only; empty text and any byte pass.
bool isFreeText(std::string_view text, std::size_t maxLength)
{
    return text.size() <= maxLength;
}

bool isNumber(std::string_view text)
{
    // Eighteen digits always fit a signed 64-bit integer, while nineteen may not. Signs and spaces
    // are refused, leading zeros are allowed.
    if (text.empty() || text.size() > 18) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace Validation

} // namespace weblibd
