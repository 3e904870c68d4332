/*
 * Converts between epoch seconds and the protocol's UTC date text, and reads the system time.
 * parse checks the shape, then the field ranges, and finally formats its own result again to
 * compare it with the input.
 */
#include "tools/weblibd/ServerClock.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace weblibd {

std::string ServerClock::format(std::int64_t seconds)
{
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

std::optional<std::int64_t> ServerClock::parse(std::string_view text)
{
    // Exactly "dddd-dd-dd dd:dd:dd".
    static constexpr std::string_view kShape = "0000-00-00 00:00:00";
    if (text.size() != kShape.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        // A '0' in the shape stands for any digit; other positions must match exactly. After this
        // loop the digit arithmetic below needs no checks.
        if ((kShape[i] == '0') != digit || (!digit && text[i] != kShape[i])) {
            return std::nullopt;
        }
    }
    auto number = [&](std::size_t at, std::size_t len) {
        int value = 0;
        for (std::size_t i = at; i < at + len; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so "2023-02" becomes 123 and 1.
    tm.tm_year = number(0, 4) - 1900;
    tm.tm_mon = number(5, 2) - 1;
    tm.tm_mday = number(8, 2);
    tm.tm_hour = number(11, 2);
    tm.tm_min = number(14, 2);
    tm.tm_sec = number(17, 2);
    // Month "00" gives -1 and passes here, but timegm turns 2023-00-10 into 2022-12-10, so the
    // comparison below refuses it.
    if (tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59) {
        return std::nullopt;
    }
    std::int64_t seconds = timegm(&tm);
    // Reject dates that do not exist (2023-02-30), which timegm would roll over.
    if (format(seconds) != text) {
        return std::nullopt;
    }
    return seconds;
}

std::int64_t SystemClock::now() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace weblibd
