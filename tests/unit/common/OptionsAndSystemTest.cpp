/*
 * Checks the lookup of command line options and the parsing of kernel release text. The option
 * getters look a name up in argv and take the argument after it as the value, so most cases turn
 * on whether that next argument exists.
 */
#include <gtest/gtest.h>

#include "common/QNException.h"
#include "common/QNUtilOptions.h"
#include "common/QNUtilSystem.h"

using namespace QNUtil;

TEST(CommandLineOptions, LookupIgnoresCaseAndNeedsAValue)
{
    const char* argv[] = {"program", "-cmd", "open", "-I", "x", "-n", "42abc", "-last"};
    const int argc = 8;
    EXPECT_EQ(GetParamIndex(argc, argv, "-i"), 3);
    EXPECT_EQ(GetParamIndex(argc, argv, "program"), 0) << "argument 0 takes part";
    EXPECT_EQ(GetParamIndex(argc, argv, "-none"), -1);
    EXPECT_TRUE(GetOptBool(argc, argv, "-LAST"));
    // The dash is part of the name: "x" is in argv, "-x" is not.
    EXPECT_FALSE(GetOptBool(argc, argv, "-x"));

    EXPECT_EQ(GetOptStr(argc, argv, "-i", "def"), "x");
    EXPECT_EQ(GetOptStr(argc, argv, "-last", "def"), "def") << "last argument has no value";
    EXPECT_EQ(GetOptStr(argc, argv, "-none", "def"), "def");

    EXPECT_EQ(GetOptInt(argc, argv, "-n", 7), 42) << "leading digits";
    // The default stands in for a missing value only; "open" is present but has no digits, so the
    // result is 0 and not 7.
    EXPECT_EQ(GetOptInt(argc, argv, "-cmd", 7), 0) << "no digits";
    EXPECT_EQ(GetOptInt(argc, argv, "-last", 7), 7);
    const char* big[] = {"p", "-n", "99999999999999999999"};
    EXPECT_EQ(GetOptInt(3, big, "-n", 0), 2147483647) << "clamped, never overflows";
}

TEST(OSVersion, ReleaseTextMapsToThreeNumbers)
{
    struct Case {
        const char* release;
        int major, minor, patch;
    };
    const Case cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"5.15.153.1-microsoft-standard-WSL2", 5, 15, 153},
        {"4.19", 4, 19, 0},
        {"", 0, 0, 0},
        {"abc", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const OSVer v = parseOSRelease(c.release);
        EXPECT_EQ(v.major, c.major) << c.release;
        EXPECT_EQ(v.minor, c.minor) << c.release;
        EXPECT_EQ(v.minor2, c.patch) << c.release;
        EXPECT_EQ(v.cpu, CPU::Intel);
    }
    EXPECT_EQ(parseOSRelease("6.1.0").toNSString(), "6.1.0-intel");
    OSVer ppc;
    ppc.cpu = CPU::PowerPC;
    EXPECT_EQ(ppc.toNSString(), "0.0.0-ppc");
    EXPECT_GE(getOSVer().major, 3) << "this machine runs at least the minimum kernel";
}
