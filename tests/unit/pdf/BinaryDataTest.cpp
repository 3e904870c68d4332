/*
 * Checks a byte buffer through small literals whose results can be worked out by hand. One shared
 * constant buffer feeds the slicing and search tests, while the integer, emptiness and copying
 * tests build their own. An impossible request yields a plain value, empty data or -1, and nothing
 * here expects an exception.
 */
#include <gtest/gtest.h>

#include "QNPdfLib/BinaryData.h"

using QNPdfLib::BinaryData;

namespace {
const BinaryData kHello("hello");

TEST(BinaryData, SubDataTakesTheRestOrExactlyCountOrNothing)
{
    // A range must fit completely: position 2 with count 4 would end at 6 in a 5-byte buffer, so
    // nothing comes back rather than a shortened "llo".
    struct Case {
        std::uint32_t position, count;
        const char* expected;
    } cases[] = {
        {2, BinaryData::npos, "llo"},
        {2, 3, "llo"},
        {0, 5, "hello"},
        {2, 4, ""}, // runs past the end
        {5, 1, ""}, // position at the end
        {1, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kHello.SubData(c.position, c.count), BinaryData(c.expected)) << c.position << "," << c.count;
    }
}

TEST(BinaryData, FindAndFindRReportIndexOrMinusOne)
{
    EXPECT_EQ(kHello.Find(BinaryData("ll"), 0, BinaryData::npos), 2);
    EXPECT_EQ(kHello.FindR(BinaryData("l"), 0, BinaryData::npos), 3);
    EXPECT_EQ(kHello.Find(BinaryData("xyz")), -1);
    EXPECT_EQ(kHello.Find(BinaryData("hello!")), -1); // longer than the buffer
    EXPECT_EQ(kHello.Find(BinaryData("lo"), 0, 4), -1); // must end at or before `to`
    EXPECT_EQ(kHello.Find(BinaryData("l"), 3), 3);
    // The "l" at index 3 would end at 4, beyond the limit 3, so the one at 2 is the last that
    // fits.
    EXPECT_EQ(kHello.FindR(BinaryData("l"), 0, 3), 2);
    EXPECT_EQ(kHello.FindR(BinaryData("h"), 1), -1);
}

TEST(BinaryData, IntegerAndCharacterViews)
{
    const std::uint8_t two[] = {0x34, 0x12};
    EXPECT_EQ(BinaryData(two, 2).GetDataByInt(), 0x1234u);
    EXPECT_EQ(BinaryData(0x01020304).GetDataByInt(), 0x01020304u);
    EXPECT_EQ(BinaryData(0x01020304).GetDataSize(), 4u);
    EXPECT_EQ(BinaryData(0x01020304)[0], 0x04); // little-endian
    EXPECT_EQ(BinaryData().GetDataByInt(), 0u);
    EXPECT_EQ(BinaryData('x').GetDataByChar(), 'x');
    EXPECT_EQ(BinaryData().GetDataByChar(), 0);
}

TEST(BinaryData, EmptyBuffersHoldNoArray)
{
    EXPECT_EQ(BinaryData("").GetData(), nullptr);
    EXPECT_EQ((BinaryData() + BinaryData()).GetDataSize(), 0u);
    EXPECT_EQ((BinaryData() + BinaryData()).GetData(), nullptr);
    BinaryData b("abc");
    // A null source wins over the stated size of 3 and empties the buffer.
    b.Set(nullptr, 3);
    EXPECT_EQ(b.GetDataSize(), 0u);
}

TEST(BinaryData, CopiesOwnTheirBytes)
{
    BinaryData a("abc");
    BinaryData b(a);
    b[0] = 'x';
    EXPECT_EQ(a, BinaryData("abc"));
    a = a; // self-assignment keeps the bytes
    EXPECT_EQ(a, BinaryData("abc"));
    a += BinaryData("de");
    EXPECT_EQ(a.GetDataByString(), "abcde");
    EXPECT_EQ(a.Reverse().GetDataByString(), "edcba");
    EXPECT_NE(a, b);
}
} // namespace
