#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "common/QNTypes.h"

namespace QNUtil {

// "%04d-%02d-%02d %02d:%02d:%02d GMT+00:00" of the date in UTC.
std::string date2qndatestr(QNDate date);
// Reverse of date2qndatestr, accepting any "GMT+hh:mm" offset; nullopt when it does not parse.
std::optional<QNDate> qndatestr2date(std::string_view text);

// strftime-style formatting and strict parsing (the whole text must match).
std::string formatLocal(QNDate date, const char* pattern);
std::string formatUTC(QNDate date, const char* pattern);
std::optional<QNDate> parseLocal(std::string_view text, const char* pattern);
std::optional<QNDate> parseUTC(std::string_view text, const char* pattern);

// Formats with a Unicode date pattern ("yyyy-MM-dd HH:mm:ss", "EEE, dd MMM yyyy H:mm:ss z")
// in English, in UTC when `utc`, else in the local zone.
std::string formatUnicodePattern(QNDate date, std::string_view pattern, bool utc);

QNDate now();

} // namespace QNUtil
