#include <gtest/gtest.h>

#include <set>
#include <string>

#include "metadata/ContentsIDTag.h"
#include "metadata/PDFMetaData.h"
#include "common/QNException.h"

namespace {
const std::string kFileID = "000102030405060708090a0b0c0d0e0f";

TEST(ContentsIDTag, RoundTripsEveryIDThatFits)
{
    const std::string cases[] = {
        "C",
        "C0001234",
        std::string(27, 'z'), // the longest plain ID
        "0123456789abcdef0123456789abcdef", // a file hash packs into 16 bytes
        std::string(54, 'f'), // the longest packed ID
        "ABCDEF0123", // upper-case hex stays as written
        "0a1", // odd length: not packed
        "\xe6\x9c\xac-\xe3\x81\xae-id", // UTF-8 text
    };
    std::set<std::string> tags;
    for (const std::string& id : cases) {
        const std::string tag = ContentsIDTag::encode(id, kFileID);
        EXPECT_EQ(tag.size(), ContentsIDTag::kTagLength) << id;
        EXPECT_EQ(tag.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos)
            << tag;
        EXPECT_EQ(ContentsIDTag::decode(tag, kFileID), id);
        EXPECT_EQ(ContentsIDTag::encode(id, kFileID), tag) << "the same file and ID give the same tag";
        tags.insert(tag);
    }
    EXPECT_EQ(tags.size(), std::size(cases));
}

TEST(ContentsIDTag, IDsThatDoNotFitAreRefused)
{
    for (const std::string& id : {std::string(), std::string(28, 'z'), std::string(56, 'a'), std::string(55, 'a')}) {
        EXPECT_FALSE(ContentsIDTag::fits(id)) << id.size();
        try {
            ContentsIDTag::encode(id, kFileID);
            FAIL() << id.size();
        } catch (const QNException& e) {
            EXPECT_EQ(e.name(), QNExceptionName::kInvalidParam);
        }
    }
    EXPECT_THROW(ContentsIDTag::encode("C1", ""), QNException);
}

// A tag that does not decode raises; it never yields some other contents ID.
TEST(ContentsIDTag, TagsThatDoNotDecodeRaise)
{
    const std::string tag = ContentsIDTag::encode("C0001234", kFileID);
    std::vector<std::pair<std::string, std::string>> cases = {
        {"another file's identifier", "ffffffffffffffffffffffffffffffff"},
        {"no file identifier", ""},
    };
    for (const auto& [name, fileID] : cases) {
        try {
            ContentsIDTag::decode(tag, fileID);
            FAIL() << name;
        } catch (const QNException& e) {
            EXPECT_EQ(e.name(), QNExceptionName::kDesktop) << name;
        }
    }
    std::vector<std::string> broken = {"",
                                       tag.substr(0, 47),
                                       tag + "A",
                                       std::string(48, 'A'),
                                       tag.substr(0, 47) + "=",
                                       tag.substr(0, 20) + " " + tag.substr(21)};
    for (std::size_t i = 0; i < tag.size(); ++i) { // every single-character change is caught
        std::string changed = tag;
        changed[i] = changed[i] == 'A' ? 'B' : 'A';
        broken.push_back(changed);
    }
    for (const std::string& bad : broken) {
        EXPECT_THROW(ContentsIDTag::decode(bad, kFileID), QNException) << bad;
    }
}

// Tags already stamped into store files and users' libraries must keep decoding: these were made
// by the released format, and any change of it (key derivation, layout, packing, encoding) breaks
// them.
TEST(ContentsIDTag, TagsOfTheReleasedFormatDecode)
{
    const struct {
        const char* fileID;
        const char* contentsID;
        const char* tag;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "C0001234", "S9j4YIHiIoDacOaUjjOrHEH7kdLir0aji4TFORaO6-BrQN86"},
        {"000102030405060708090a0b0c0d0e0f", "0123456789abcdef0123456789abcdef",
         "Z5svQlZSHoTXtwTeEiqH3qw1RMeyEnhzGAPvxR5ZnMl9U4qq"},
        {"5f1d7c0e9a8b4c3d2e1f00112233aabb", "\xe6\x9c\xac-\xe3\x81\xae-id",
         "ejxbB_UYCUED6zh2nLbaZsaa04saaXHGjjlf4FXBGdxMW_pI"},
        {"5f1d7c0e9a8b4c3d2e1f00112233aabb", "ABCDEF0123", "ijpszRHiFbDYeHWmvakjLpPs9WAosFBJMpbTwd0bJMv3-BQI"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContentsIDTag::encode(c.contentsID, c.fileID), c.tag) << c.contentsID;
        EXPECT_EQ(ContentsIDTag::decode(c.tag, c.fileID), c.contentsID) << c.tag;
    }
}

// A content file stamped by the released format (kept beside this test): its tag names the
// contents ID it was given.
TEST(ContentsIDTag, AStampedFileOfTheReleasedFormatNamesItsContents)
{
    const PDFMetaData meta(std::string(VELLUM_TEST_SOURCE_DIR) + "/tests/unit/metadata/fixtures/stamped-C0001234.pdf");
    EXPECT_EQ(meta.GetPDFMetaData(MetaDataFileID), "000102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(meta.GetPDFMetaData(MetaDataContentsID), "S9j4YIHiIoDacOaUjjOrHEH7kdLir0aji4TFORaO6-BrQN86");
    EXPECT_EQ(meta.GetContentsID(), "C0001234");
}
} // namespace
