#pragma once
#include <string>
#include <string_view>

#include "common/QNTypes.h"

// Text codecs of the foundation. Stateless and safe from any thread.
namespace QNUtil {

// Two hexadecimal digits per byte, lower case unless `upperCase`.
std::string base16enc(const QNBytes& data, bool upperCase = false);
std::string base16enc(std::string_view data, bool upperCase = false);
// The value of a hexadecimal digit of either case; -1 for any other character.
int hexDigitValue(char c);
// Skips characters that are not hexadecimal digits; the result always has (byte length / 2)
// bytes, zero-filled after the decoded ones.
QNBytes base16dec(std::string_view text);

// RFC 4648 Base64 with "=" padding; with `lineBreaks` a line feed follows every 72 characters
// and ends the text.
std::string base64enc(const QNBytes& data, bool lineBreaks = false);
// Characters outside the alphabet are skipped.
QNBytes base64dec(std::string_view text);

// application/x-www-form-urlencoded: blank -> "+", A-Z a-z 0-9 * - . _ kept, else %XX.
std::string urlEnc(std::string_view text);
// "+" -> blank, "%XX" -> that byte, anything else kept.
std::string urlDec(std::string_view text);

QNBytes toBytes(std::string_view text);
std::string toString(const QNBytes& data);

} // namespace QNUtil
