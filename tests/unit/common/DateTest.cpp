/*
 * Checks the conversions between instants and date text, in UTC and in a zone chosen by the test.
 * One fixed instant runs through most cases, so differing expected texts come from the format or
 * the zone. Tests that depend on the zone create a ZoneScope before their first conversion, since
 * the zone is state of the whole process.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "common/QNUtilDate.h"
#include "tests/support/ScopedEnv.h"
#include "common/VellumUtilDate.h"

using namespace QNUtil;

namespace {

// Sets the process time zone for one test.
class ZoneScope final {
public:
    // The member initialiser sets TZ before the body runs, so tzset() already reads the new zone.
    explicit ZoneScope(const char* zone) : m_env("TZ", std::string(zone)) { ::tzset(); }
    ~ZoneScope() { ::tzset(); }

private:
    ScopedEnv m_env;
};

QNDate at(std::time_t t)
{
    return QNDate(std::chrono::seconds(t));
}

constexpr std::time_t k20100102_030405 = 1262401445; // 2010-01-02 03:04:05 UTC

} // namespace

TEST(MakerDateString, RoundTripsAndRejectsTextWithoutGmt)
{
    EXPECT_EQ(date2qndatestr(at(k20100102_030405)), "2010-01-02 03:04:05 GMT+00:00");
    EXPECT_EQ(qndatestr2date("2010-01-02 03:04:05 GMT+00:00"), at(k20100102_030405));
    // 12:04:05 at nine hours east is 03:04:05 UTC, the same instant as above.
    EXPECT_EQ(qndatestr2date("2010-01-02 12:04:05 gmt+09:00"), at(k20100102_030405)) << "any offset, case ignored";
    EXPECT_FALSE(qndatestr2date("2010-01-02 03:04:05 +00:00"));
    EXPECT_FALSE(qndatestr2date("2010-01-02 03:04:05 GMT"));
    EXPECT_FALSE(qndatestr2date("GMT"));
}

TEST(LibraryTime, UtcToLocalInAZoneNineHoursEast)
{
    // POSIX zone strings count hours west as positive, so -9 lies east of UTC.
    ZoneScope zone("JST-9");
    const std::pair<const char*, const char*> cases[] = {
        {"2010-01-02 03:04:05 GMT+00:00", "2010-01-02 12:04:05"},
        {"2010-01-02 03:04:05", "2010-01-02 12:04:05"},
        {"2010-12-31 20:00:00", "2011-01-01 05:00:00"},
        {"garbage", ""},
        {"", ""},
        {"GMT", ""},
        {"2010-01-02 03:04:05 trailing", ""},
    };
    for (const auto& [utc, local] : cases)
        EXPECT_EQ(VellumUtil::ConvertFromUTCToLocalStr(utc), local) << utc;
}

TEST(LibraryTime, LocalToUtcStampsAndSettingsDates)
{
    ZoneScope zone("JST-9");
    EXPECT_EQ(VellumUtil::ConvertFromLocalToUTCStr(at(k20100102_030405), VellumUtil::kLibraryTimeFormat),
              "2010-01-02 03:04:05");
    // Here the instant itself moves back by the zone's offset, 32400 seconds, whereas the call
    // above formats it unmoved.
    EXPECT_EQ(VellumUtil::ConvertFromLocalToUTC(at(k20100102_030405)), at(k20100102_030405 - 9 * 3600));
    EXPECT_EQ(VellumUtil::convertNSStringToNSDate("2010-01-02 12:04:05"), at(k20100102_030405));
    EXPECT_FALSE(VellumUtil::convertNSStringToNSDate("2010-01-02"));
    // This writes UTC while convertNSStringToNSDate reads local time, so the two do not round-trip
    // in this zone.
    EXPECT_EQ(VellumUtil::convertNSDateToNSString(at(k20100102_030405), VellumUtil::kSettingsTimePattern),
              "2010-01-02 03:04:05");
}

TEST(LibraryTime, UtcStampIsRightAcrossADaylightSavingChange)
{
    // The offset must be the one in force at that instant: 03:30 plus 4 hours gives 07:30, while
    // the winter offset of 5 would give 08:30.
    ZoneScope zone("America/New_York");
    // 2021-03-14 07:30:00 UTC is 03:30 EDT, just after the clocks went forward.
    EXPECT_EQ(VellumUtil::ConvertFromLocalToUTCStr(at(1615707000), VellumUtil::kLibraryTimeFormat),
              "2021-03-14 07:30:00");
}

TEST(UnicodePattern, StorageRequestDateInEnglish)
{
    // A single H leaves the hour unpadded, giving 3 and not 03.
    EXPECT_EQ(formatUnicodePattern(at(k20100102_030405), "EEE, dd MMM yyyy H:mm:ss z", true),
              "Sat, 02 Jan 2010 3:04:05 GMT");
    EXPECT_EQ(formatUnicodePattern(at(k20100102_030405), "yyyy-MM-dd'T'HH:mm:ss 'o''clock'", true),
              "2010-01-02T03:04:05 o'clock");
}
