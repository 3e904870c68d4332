/*
 * Turns QNDate values into text and back, through strftime and strptime or by walking a pattern
 * letter by letter. Each conversion passes through a broken-down std::tm, read either as UTC or in
 * the process's local zone. The parsers return nullopt unless the whole text matches; an offset
 * read by %z takes precedence over the zone in the function's name.
 */
#include "common/QNUtilDate.h"

#include <cstring>
#include <ctime>
#include <strings.h>

#include "common/QNUtilSystem.h"

namespace QNUtil {

namespace {

std::time_t toTimeT(QNDate date)
{
    return static_cast<std::time_t>(date.time_since_epoch().count());
}

QNDate fromTimeT(std::time_t t)
{
    return QNDate(std::chrono::seconds(t));
}

std::tm brokenDown(QNDate date, bool utc)
{
    std::tm tm{};
    const std::time_t t = toTimeT(date);
    if (utc)
        ::gmtime_r(&t, &tm);
    else
        ::localtime_r(&t, &tm);
    return tm;
}

std::string strftimeText(const std::tm& tm, const char* pattern)
{
    char buffer[256];
    // strftime returns 0 when the text and its terminator don't fit in 256 bytes, so too long a
    // result comes back empty.
    const std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &tm);
    return std::string(buffer, n);
}

// strptime over the whole text; false when anything is left over or it does not match.
bool parseWhole(std::string_view text, const char* pattern, std::tm& tm)
{
    const std::string copy(text);
    tm = {};
    // -1 leaves it to mktime to find out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    const char* end = ::strptime(copy.c_str(), pattern, &tm);
    return end && *end == '\0';
}

} // namespace

QNDate now()
{
    return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

std::string formatLocal(QNDate date, const char* pattern)
{
    return strftimeText(brokenDown(date, false), pattern);
}

std::string formatUTC(QNDate date, const char* pattern)
{
    return strftimeText(brokenDown(date, true), pattern);
}

std::optional<QNDate> parseLocal(std::string_view text, const char* pattern)
{
    std::tm tm{};
    if (!parseWhole(text, pattern, tm))
        return std::nullopt;
    if (std::strstr(pattern, "%z")) {
        // Read before timegm, which normalises tm and may overwrite the field. 12:00 +0200 gives
        // 12:00 as UTC less 7200 seconds, so 10:00 UTC.
        const long offset = tm.tm_gmtoff;
        return fromTimeT(::timegm(&tm) - offset);
    }
    return fromTimeT(::mktime(&tm));
}

std::optional<QNDate> parseUTC(std::string_view text, const char* pattern)
{
    std::tm tm{};
    if (!parseWhole(text, pattern, tm))
        return std::nullopt;
    const long offset = std::strstr(pattern, "%z") ? tm.tm_gmtoff : 0;
    return fromTimeT(::timegm(&tm) - offset);
}

std::string date2qndatestr(QNDate date)
{
    const std::tm tm = brokenDown(date, true);
    return format("%04d-%02d-%02d %02d:%02d:%02d GMT+00:00", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
}

std::optional<QNDate> qndatestr2date(std::string_view text)
{
    std::string rest(text);
    const char* gmt = ::strcasestr(rest.c_str(), "GMT");
    if (!gmt)
        return std::nullopt;
    rest.erase(static_cast<std::size_t>(gmt - rest.c_str()), 3);
    // Now the last colon is the one inside the offset: GMT+02:00 has become +02:00 and turns into
    // +0200. An offset written without a colon loses the one before the seconds instead, and
    // parsing fails.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string::npos)
        return std::nullopt;
    rest.erase(colon, 1);
    return parseUTC(rest, "%Y-%m-%d %H:%M:%S %z");
}

std::string formatUnicodePattern(QNDate date, std::string_view pattern, bool utc)
{
    // Own tables keep the names English whatever the process locale.
    static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
    static constexpr const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    const std::tm tm = brokenDown(date, utc);
    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '\'') {
            // Quoted literal; '' is one quote.
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                out += '\'';
                i += 2;
                continue;
            }
            // Copies up to the closing quote, with '' inside giving one quote: h 'o''clock' at
            // 15:00 yields 3 o'clock. Without a closing quote the rest of the pattern is literal;
            // i then lands past the end and the loop stops.
            std::size_t j = i + 1;
            while (j < pattern.size()) {
                if (pattern[j] == '\'' && j + 1 < pattern.size() && pattern[j + 1] == '\'') {
                    out += '\'';
                    j += 2;
                } else if (pattern[j] == '\'') {
                    break;
                } else {
                    out += pattern[j++];
                }
            }
            i = j + 1;
            continue;
        }
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            out += c;
            ++i;
            continue;
        }
        // The length of a run of the same letter selects the form: in March M gives 3, MM 03, MMM
        // Mar and MMMM March.
        std::size_t count = 1;
        while (i + count < pattern.size() && pattern[i + count] == c)
            ++count;
        i += count;
        auto number = [&](int value, std::size_t width) { out += format("%0*d", static_cast<int>(width), value); };
        switch (c) {
        case 'y':
            // Just yy shortens the year, 2024 to 24; other counts are minimum widths, so y gives
            // 2024 and yyyyy 02024.
            if (count == 2)
                number((tm.tm_year + 1900) % 100, 2);
            else
                number(tm.tm_year + 1900, count);
            break;
        case 'M':
        case 'L':
            if (count >= 4)
                out += kMonths[tm.tm_mon];
            else if (count == 3)
                out += std::string(kMonths[tm.tm_mon], 3);
            else
                number(tm.tm_mon + 1, count);
            break;
        case 'd':
            number(tm.tm_mday, count);
            break;
        case 'H':
            number(tm.tm_hour, count);
            break;
        case 'h':
            // Hours 0 and 12 both show as 12; 15 shows as 3.
            number(tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12, count);
            break;
        case 'm':
            number(tm.tm_min, count);
            break;
        case 's':
            number(tm.tm_sec, count);
            break;
        case 'S':
            // QNDate holds whole seconds, so the fraction is always zeros.
            number(0, count);
            break;
        case 'E':
            out += count >= 4 ? std::string(kDays[tm.tm_wday]) : std::string(kDays[tm.tm_wday], 3);
            break;
        case 'a':
            out += tm.tm_hour < 12 ? "AM" : "PM";
            break;
        case 'z':
            out += utc ? std::string("GMT") : std::string(tm.tm_zone ? tm.tm_zone : "");
            break;
        case 'Z': {
            const long offset = utc ? 0 : tm.tm_gmtoff;
            // Split without the sign, or both parts could print their own minus: -12600 gives
            // 12600 / 3600 = 3 and 1800 / 60 = 30, so -0330.
            const long magnitude = offset < 0 ? -offset : offset;
            out += format("%c%02ld%02ld", offset < 0 ? '-' : '+', magnitude / 3600, (magnitude % 3600) / 60);
            break;
        }
        default:
            // Letters without a meaning here are copied, the whole run of them.
            out.append(count, c);
        }
    }
    return out;
}

} // namespace QNUtil
