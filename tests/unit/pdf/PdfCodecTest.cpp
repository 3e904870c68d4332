/*
 * Checks the decoders for PDF stream and string data, the inflate and deflate pair, text
 * formatting and the wording of exceptions. Inputs are short enough to decode by hand. The text
 * decoders tolerate stray characters and incomplete ends, while inflating raises on corrupt data
 * or too little room.
 */
#include <gtest/gtest.h>

#include <string>

#include "QNPdfLib/ASCII85.h"
#include "QNPdfLib/Exception.h"
#include "QNPdfLib/PdfCodec.h"

using namespace QNPdfLib;

namespace {
BinaryData bytes(std::initializer_list<std::uint8_t> list)
{
    return BinaryData(std::data(list), list.size());
}

TEST(PdfCodec, Base16)
{
    EXPECT_EQ(Base16Enc(bytes({0xAB, 0x01})), "ab01");
    EXPECT_EQ(Base16Enc(bytes({0xAB, 0x01}), true), "AB01");
    EXPECT_EQ(Base16Dec("AB 01"), bytes({0xAB, 0x01}));
    // A digit without a partner is dropped. In the next case the newline and "zz" are skipped, 4
    // and 1 form 0x41, and the last 4 is left over.
    EXPECT_EQ(Base16Dec("414"), bytes({0x41}));
    EXPECT_EQ(Base16Dec("4\n1zz4"), bytes({0x41}));
    EXPECT_EQ(Base16Dec("").GetDataSize(), 0u);
}

TEST(PdfCodec, Base8TakesThreeCharactersPerByte)
{
    EXPECT_EQ(Base8Dec("101"), BinaryData("A"));
    EXPECT_EQ(Base8Dec("10").GetDataSize(), 0u);
    // A character that is no octal digit counts as 0 but keeps its place: 1*64 + 0*8 + 1 = 65.
    EXPECT_EQ(Base8Dec("1x1"), bytes({65}));
    EXPECT_EQ(Base8Dec("101102"), BinaryData("AB"));
}

TEST(PdfCodec, PngUpPredictor)
{
    // Each row is a filter byte and two data bytes, added to the row above: 1+1 and 2+1 give 2 and
    // 3.
    EXPECT_EQ(PngPredictionUpDec(bytes({2, 1, 2, 2, 1, 1}), 2), bytes({1, 2, 2, 3}));
    // A last partial row is decoded as far as it goes.
    EXPECT_EQ(PngPredictionUpDec(bytes({2, 1, 2, 2, 1}), 2), bytes({1, 2, 2}));
    // Sums wrap at one byte: 0xff + 2 leaves 0x01.
    EXPECT_EQ(PngPredictionUpDec(bytes({2, 0xff, 2, 2}), 1), bytes({0xff, 0x01}));
}

TEST(PdfCodec, InflateHonoursItsCapacity)
{
    const BinaryData zeros(std::string(1000, '\0'));
    const BinaryData packed = Deflate(zeros);
    // Below 100 packed bytes, ten times the size stays under the 1000 needed, so the second call
    // must run out of room (zlib's -5).
    ASSERT_LT(packed.GetDataSize(), 100u);
    EXPECT_EQ(Inflate(packed, 100 * packed.GetDataSize()), zeros);
    try {
        Inflate(packed, 10 * packed.GetDataSize());
        FAIL() << "a too small capacity must raise";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("zlib uncompress : error:-5\n"), std::string::npos) << e.what();
    }
    try {
        Inflate(BinaryData("not zlib at all"), 1000);
        FAIL() << "corrupt data must raise";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("error:-3"), std::string::npos) << e.what();
    }
}

TEST(PdfCodec, StringFormatCutsAt4095)
{
    const std::string big(5000, 'x');
    EXPECT_EQ(StringFormat("%s", big.c_str()), std::string(4095, 'x'));
    EXPECT_EQ(StringFormat("%d-%s", 7, "a"), "7-a");
}

TEST(PdfCodec, ASCII85)
{
    struct Case {
        const char* name;
        std::string encoded;
        std::string decoded;
    } cases[] = {
        {"full group", "9jqo^~>", "Man "},
        {"white space inside", "9j qo\n^~>", "Man "},
        {"z shorthand", "z9jqo^~>", std::string(4, '\0') + "Man "},
        {"final partial group", "9jqo^Bla~>", "Man is"},
        {"data after the end marker", "9jqo^~>zzz", "Man "},
        {"no end marker", "9jqo^", "Man "},
        {"empty", "~>", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ASCII85::Decode(BinaryData(c.encoded)).GetDataByString(), c.decoded) << c.name;
    }
}

TEST(PdfCodec, ExceptionTextNamesOperationAndSourceLine)
{
    // The expected number is counted from the catch body, so the throw has to stay exactly two
    // lines above the __LINE__ statement.
    try {
        QNPDF_THROW("op", "desc");
    } catch (const Exception& e) {
        const int line = __LINE__ - 2;
        EXPECT_EQ(std::string(e.what()), "op : desc\nPdfCodecTest.cpp(" + std::to_string(line) + ")");
    }
}
} // namespace
