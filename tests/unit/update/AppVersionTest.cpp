/*
 * Checks that AppVersion::Compare orders versions by the value of their digit runs: "0.90.10" is
 * above "0.90.9" because 10 > 9, although the text sorts the other way.
 */
#include <gtest/gtest.h>

#include "update/AppVersion.h"

TEST(AppVersion, ComparesDigitRunsAsNumbers)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"0.90.10", "0.90.9", 1},  {"0.90.9", "0.90.10", -1},
        {"0.90.0", "0.90.0", 0},   {"0.91", "0.90.99", 1},
        {"1.0", "1.0.0", 0}, // trailing zeros add nothing
        {"1.0.1", "1.0", 1},       {"0.90.010", "0.90.10", 0}, // leading zeros add nothing
        {"1.10b2", "1.10b10", -1}, {"123456789012345678901234.0", "99.0", 1}, // longer than any integer type
        {"", "0.1", -1},           {"", "", 0},
    };
    // Each pair is also tried swapped, so a result that depends on the argument order, or a 0 that
    // holds one way only, shows up.
    for (const auto& c : cases) {
        EXPECT_EQ(AppVersion::Compare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(AppVersion::Compare(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}
