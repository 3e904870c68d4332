#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/QNMd5.h"
#include "common/QNUtilCodec.h"
#include "common/QNUtilSystem.h"
#include "common/VellumUtilFile.h"

using namespace QNUtil;

TEST(Base16, EncodesInEitherCaseAndDecodesSkippingNonDigits)
{
    EXPECT_EQ(base16enc(QNBytes{0x00, 0xab}, false), "00ab");
    EXPECT_EQ(base16enc(QNBytes{0x00, 0xab}, true), "00AB");
    EXPECT_EQ(base16enc(QNBytes{}, false), "");

    struct Case {
        const char* name;
        std::string text;
        QNBytes bytes;
    };
    const Case cases[] = {
        {"plain lower case", "00ab", {0x00, 0xab}},
        {"upper case", "00AB", {0x00, 0xab}},
        {"invalid digit skipped, length from text", "0g1", {0x01}},
        {"fewer digits than half the length zero-fill", "ab--", {0xab, 0x00}},
        {"odd count drops the last digit", "abc", {0xab}},
        {"empty", "", {}},
        // Two UTF-8 bytes of "é" count towards the length but are not digits.
        {"multibyte text",
         "\xc3\xa9"
         "ff",
         {0xff, 0x00}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base16dec(c.text), c.bytes) << c.name;
}

TEST(Base64, LineBreaksEvery72CharactersAndDecodingSkipsForeignCharacters)
{
    EXPECT_EQ(base64enc(toBytes("foobar"), false), "Zm9vYmFy");
    EXPECT_EQ(base64enc(toBytes("fo"), false), "Zm8=");

    const QNBytes data(100, 0x41); // 136 characters encoded
    const std::string broken = base64enc(data, true);
    ASSERT_EQ(broken.size(), 136u + 2u);
    EXPECT_EQ(broken[72], '\n');
    EXPECT_EQ(broken.back(), '\n');
    EXPECT_EQ(base64enc(data, false).find('\n'), std::string::npos);

    EXPECT_EQ(base64dec(broken), data);
    EXPECT_EQ(toString(base64dec("Zm9v\r\n YmFy!")), "foobar");
}

TEST(UrlCoding, FormEncodingRules)
{
    struct Case {
        std::string plain;
        std::string encoded;
    };
    const Case cases[] = {
        {"a b*c~", "a+b*c%7E"},           {"-._*AZaz09", "-._*AZaz09"},
        {"\xc3\xa9", "%C3%A9"}, // two bytes, two groups
        {"a&b=c/d?", "a%26b%3Dc%2Fd%3F"}, {"%+", "%25%2B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(urlEnc(c.plain), c.encoded);
        EXPECT_EQ(urlDec(c.encoded), c.plain);
    }
    EXPECT_EQ(urlDec("a+b%41"), "a bA");
    EXPECT_EQ(urlDec("100%"), "100%") << "a lone percent sign stays";
    EXPECT_EQ(urlDec("%4"), "%4");
    EXPECT_EQ(urlDec("%zz"), "%zz");
}

TEST(StringAdditions, BoolsAndUtf8)
{
    EXPECT_EQ(stringWithBool(true), "true");
    EXPECT_EQ(stringWithBool(false), "false");
    for (const char* yes : {"yes", "True", "t", "Y"})
        EXPECT_TRUE(toBool(yes)) << yes;
    for (const char* no : {"1", "", "no", "false", " yes"})
        EXPECT_FALSE(toBool(no)) << no;

    EXPECT_EQ(stringWithData(toBytes("caf\xc3\xa9")), std::optional<std::string>("caf\xc3\xa9"));
    for (const char* invalid : {"\xff", "\xc3", "\xc0\x80", "\xed\xa0\x80", "ab\xe2\x82"})
        EXPECT_FALSE(stringWithData(toBytes(invalid))) << invalid;
}

TEST(DataSize, HumanReadableUnits)
{
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "0 bytes"},       {1023, "1023 bytes"},    {1024, "1.00 KB"},       {1536, "1.50 KB"},
        {1048576, "1.00 MB"}, {1073741824, "1.00 GB"}, {2147483647, "2.00 GB"}, {-5, "-5 bytes"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(stringFromDataSize(bytes), text) << bytes;
}

TEST(Md5, DigestsAndDownloadId)
{
    EXPECT_EQ(base16enc(QNMd5::hash(std::string_view("")), false), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(base16enc(QNMd5::hash(std::string_view("abc")), false), "900150983cd24fb0d6963f7d28e17f72");

    QNMd5 md5;
    md5.init();
    md5.update(toBytes("a"));
    md5.update(toBytes("bc"));
    EXPECT_EQ(base16enc(md5.final(), false), "900150983cd24fb0d6963f7d28e17f72") << "accumulates";
    EXPECT_EQ(QNMd5::hashSize(), 16u);

    // The local download ID is the digest of the download ID followed directly by the user ID.
    EXPECT_EQ(VellumUtil::ConvertDownloadID("ab", "c"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(VellumUtil::ConvertDownloadID("", ""), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(RandomData, LengthAndVariety)
{
    EXPECT_TRUE(randomData(0).empty());
    const QNBytes a = randomData(16);
    const QNBytes b = randomData(16);
    EXPECT_EQ(a.size(), 16u);
    EXPECT_NE(a, b) << "two calls within one second still differ";
}

TEST(RandomData, LabelIdsDrawnInOneInstantAreUniqueAndKeepTheirForm)
{
    // Label IDs are 8 random bytes as 16 lowercase hexadecimal digits. Drawn as fast as two
    // threads can, many calls fall into the same microsecond: none may repeat another.
    constexpr int kPerThread = 20000;
    std::vector<std::string> ids[2];
    auto draw = [&ids](int which) {
        for (int i = 0; i < kPerThread; ++i)
            ids[which].push_back(base16enc(randomData(8), false));
    };
    std::thread other(draw, 1);
    draw(0);
    other.join();
    std::set<std::string> distinct;
    for (const auto& list : ids) {
        for (const auto& id : list) {
            ASSERT_EQ(id.size(), 16u) << id;
            ASSERT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
            distinct.insert(id);
        }
    }
    EXPECT_EQ(distinct.size(), 2u * kPerThread);
}
