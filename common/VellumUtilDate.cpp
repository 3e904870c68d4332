#include "common/VellumUtilDate.h"

#include <ctime>

#include "common/QNUtilDate.h"

namespace VellumUtil {

std::string GetCurrentLocalTime()
{
    return QNUtil::formatLocal(QNUtil::now(), kLibraryTimeFormat);
}

QNDate ConvertFromLocalToUTC(QNDate date)
{
    std::tm tm{};
    const auto t = static_cast<std::time_t>(date.time_since_epoch().count());
    ::localtime_r(&t, &tm);
    return date - std::chrono::seconds(tm.tm_gmtoff);
}

std::string ConvertFromLocalToUTCStr(QNDate date, const char* pattern)
{
    // Formatting in UTC directly gives the same text as formatting the shifted date locally,
    // except in the hour around a daylight-saving change, where only this is right.
    return QNUtil::formatUTC(date, pattern);
}

std::string ConvertFromUTCToLocalStr(std::string_view text)
{
    std::string rest(text);
    if (const std::size_t gmt = rest.find("GMT"); gmt != std::string::npos)
        rest.erase(gmt == 0 ? 0 : gmt - 1);
    rest += " +0000";
    auto date = QNUtil::parseUTC(rest, "%Y-%m-%d %H:%M:%S %z");
    if (!date)
        return {};
    return QNUtil::formatLocal(*date, kLibraryTimeFormat);
}

std::optional<QNDate> convertNSStringToNSDate(std::string_view text)
{
    return QNUtil::parseLocal(text, kLibraryTimeFormat);
}

std::string convertNSDateToNSString(QNDate date, std::string_view pattern)
{
    return QNUtil::formatUnicodePattern(date, pattern, true);
}

} // namespace VellumUtil
