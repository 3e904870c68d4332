#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// How message values travel and are read back.
namespace VLFormEncoding {

// Free texts: percent-escapes as UTF-8, additionally escaping !*'();=&:@+$,/?%#[] so the
// result can stand as one form value.
std::string urlEnc(std::string_view text);
// Identifiers, codes and dates travel as they are, except for the few characters that would end
// or split a form value ("&", "=", "+", "%", "#" and control characters), which are escaped.
// Ordinary values (hexadecimal IDs, digits, dates with a blank) are unchanged.
std::string raw(std::string_view text);
// "+" -> blank, then percent escapes decoded as UTF-8 bytes; a malformed escape stays as it is.
std::string decodeUrlString(std::string_view text);
// The leading integer of the text (an optional sign, then digits); 0 when there are none.
std::int64_t leadingInteger(std::string_view text);

} // namespace VLFormEncoding
