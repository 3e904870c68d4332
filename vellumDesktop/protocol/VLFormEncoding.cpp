/*
 * Encodes values for a form body and reads them back. Both encoders work byte by byte: urlEnc
 * turns a multi-byte UTF-8 character into several escapes, while raw lets its bytes through.
 */
#include "protocol/VLFormEncoding.h"

#include <cstring>

#include "common/QNUtilCodec.h"

namespace VLFormEncoding {

namespace {
void escapeByte(std::string& out, unsigned char c)
{
    // For '/' (0x2F) the high half gives 2 and the low half 15, hence "%2F".
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += '%';
    out += kDigits[c >> 4];
    out += kDigits[c & 0x0f];
}
} // namespace

std::string urlEnc(std::string_view text)
{
    // Unreserved characters stay; everything else, the listed delimiters included, is escaped.
    std::string out;
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved)
            out += static_cast<char>(c);
        else
            escapeByte(out, c);
    }
    return out;
}

std::string raw(std::string_view text)
{
    std::string out;
    // As a signed char, bytes from 0x80 up would be negative and pass the c < 0x20 test.
    for (unsigned char c : text) {
        if (c == '&' || c == '=' || c == '+' || c == '%' || c == '#' || c < 0x20 || c == 0x7f)
            escapeByte(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string decodeUrlString(std::string_view text)
{
    return QNUtil::urlDec(text);
}

std::int64_t leadingInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Tested before multiplying; the remaining digits are ignored, so an overlong number
        // yields its leading digits, not INT64_MAX.
        if (value > (INT64_MAX - 9) / 10)
            break; // clamp rather than overflow
        value = value * 10 + (text[i++] - '0');
    }
    return negative ? -value : value;
}

} // namespace VLFormEncoding
