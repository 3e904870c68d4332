#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "common/QNTypes.h"

namespace VellumUtil {

inline constexpr const char* kLibraryTimeFormat = "%Y-%m-%d %H:%M:%S";
inline constexpr const char* kSettingsTimePattern = "yyyy-MM-dd HH:mm:ss";

// Now, "%Y-%m-%d %H:%M:%S" in the local zone.
std::string GetCurrentLocalTime();
// The date shifted so that formatting it in the local zone shows the UTC wall-clock time.
QNDate ConvertFromLocalToUTC(QNDate date);
// The UTC wall-clock time of the date in the strftime pattern.
std::string ConvertFromLocalToUTCStr(QNDate date, const char* pattern);
// A UTC library time (optionally with a " GMT..." tail) as local library time; "" when it does not parse.
std::string ConvertFromUTCToLocalStr(std::string_view text);
// "yyyy-MM-dd HH:mm:ss" in the local zone.
std::optional<QNDate> convertNSStringToNSDate(std::string_view text);
// The date in a Unicode date pattern, in UTC.
std::string convertNSDateToNSString(QNDate date, std::string_view pattern);

} // namespace VellumUtil
