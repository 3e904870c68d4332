/*
 * Turns names into percent-encoded text for storage requests and reads such text back. Both
 * encoders share one byte loop and differ in the characters they leave plain. The decoder runs the
 * path validator first and relies on it for complete, upper-case escapes. Shortening a name is
 * separate and works on raw UTF-8.
 */
#include "cloudstorage/S3ObjectName.h"

namespace {

constexpr const char* kHexDigits = "0123456789ABCDEF";

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1; // lower-case digits are not the form this client sends or signs
}

void appendEscaped(std::string& out, unsigned char c)
{
    out += '%';
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0xf];
}

std::string encode(std::string_view name, std::string_view alsoPlain)
{
    std::string out;
    out.reserve(name.size());
    for (const unsigned char c : name) {
        if (isUnreserved(c) || alsoPlain.find(static_cast<char>(c)) != std::string_view::npos)
            out += static_cast<char>(c);
        else
            appendEscaped(out, c);
    }
    return out;
}

// Length of the UTF-8 sequence that starts at `text[at]` and its UTF-16 width; a broken
// sequence is one byte of width one.
std::pair<std::size_t, std::size_t> utf8Character(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    // 0xC0, 0xC1 and bytes above 0xF4 begin no valid sequence, so they keep length 1 and count as
    // broken, as does a stray continuation byte.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 1 || at + length > text.size())
        return {1, 1};
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return {1, 1};
    // A four-byte sequence lies above U+FFFF and takes a surrogate pair in UTF-16, hence width 2.
    return {length, length == 4 ? 2 : 1};
}

} // namespace

std::string S3ObjectName::EncodeSegment(std::string_view name)
{
    if (name == ".")
        return "%2E";
    if (name == "..")
        return "%2E%2E";
    return encode(name, {});
}

std::string S3ObjectName::EncodeCopySourceKey(std::string_view key)
{
    return encode(key, "/:@,;=$&");
}

std::optional<std::string> S3ObjectName::KeyOf(std::string_view path)
{
    if (!IsEncodedPath(path))
        return std::nullopt;
    std::string key;
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '%') {
            // IsEncodedPath has checked both digits, so hexValue cannot give -1 here nor the index
            // pass the end. "%40" gives 4 * 16 + 0 = 64, the "@".
            key += static_cast<char>(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2]));
            i += 2;
        } else {
            key += path[i];
        }
    }
    return key;
}

bool S3ObjectName::IsEncodedPath(std::string_view path)
{
    if (path.empty() || path[0] != '/')
        return false;
    std::size_t keyBytes = 0;
    std::size_t segmentStart = 1;
    // The extra step at path.size() closes the last segment, which has no slash after it.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string_view segment = path.substr(segmentStart, i - segmentStart);
            if (segment == "." || segment == "..")
                return false;
            // A slash between segments is a byte of the key, the leading one is not: "/db/a%40b"
            // counts 2 + 1 + 3 = 6, an escape counting once.
            if (i < path.size())
                ++keyBytes;
            segmentStart = i + 1;
            continue;
        }
        const auto c = static_cast<unsigned char>(path[i]);
        if (c == '%') {
            if (i + 2 >= path.size() || hexValue(path[i + 1]) < 0 || hexValue(path[i + 2]) < 0)
                return false;
            i += 2;
        } else if (!isUnreserved(c)) {
            return false;
        }
        ++keyBytes;
    }
    return keyBytes <= kMaxKeyBytes;
}

std::string S3ObjectName::Prefix(std::string_view name, std::size_t count)
{
    std::size_t units = 0;
    std::size_t end = 0;
    // A character is taken whole, so a valid sequence is never cut: with count 1, a four-byte
    // character still goes in and brings units to 2.
    while (end < name.size() && units < count) {
        const auto [length, width] = utf8Character(name, end);
        end += length;
        units += width;
    }
    return std::string(name.substr(0, end));
}
