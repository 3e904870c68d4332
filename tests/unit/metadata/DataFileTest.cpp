/*
 * Checks that QNpdfdFile deciphers a data file with the library ID and reads its values. One test
 * writes its files through DataFileCipher, the other reads a fixture from disk. The state tells a
 * readable file from one whose XML is refused or that belongs to another library.
 */
#include <gtest/gtest.h>

#include "common/DataFileCipher.h"
#include "metadata/QNpdfdFile.h"
#include "tests/support/ScopedTempDir.h"

TEST(DataFile, ReadsTheStoresValuesAndRefusesDeclaredEntities)
{
    // Expanded, 2000 references to a 51,200-byte entity would come to 102,400,000 bytes, while the
    // XML itself stays near 61 KB.
    std::string references;
    for (int i = 0; i < 2000; ++i)
        references += "&big;";
    const struct {
        const char* what;
        std::string xml;
        QNpdfdFile::State state;
        std::optional<std::string> downloadId;
    } cases[] = {
        {"a plain data file", "<VellumData><DownloadID>D1</DownloadID><Meta><A>x</A></Meta></VellumData>",
         QNpdfdFile::State::Read, "D1"},
        {"one large entity referenced many times",
         "<!DOCTYPE VellumData [<!ENTITY big \"" + std::string(50 * 1024, 'x') + "\">]><VellumData><DownloadID>D1" +
             references + "</DownloadID></VellumData>",
         QNpdfdFile::State::NotXml, std::nullopt},
    };
    const std::string libraryId = "0123456789abcdef0123456789abcdef";
    for (const auto& c : cases) {
        ScopedTempDir dir;
        const std::string path = dir.path() + "/purchase.vld";
        // Enciphered with the ID that QNpdfdFile gets below, so deciphering succeeds and the state
        // depends on the XML alone.
        DataFileCipher(libraryId).encipherToFile(c.xml, path);
        const QNpdfdFile file(path, libraryId);
        EXPECT_EQ(file.state(), c.state) << c.what;
        // A refused file yields no value at all, not even the D1 that stands ahead of the
        // references.
        EXPECT_EQ(file.GetMetaData("DownloadID"), c.downloadId) << c.what;
    }
}

// A data file in the released form (kept beside this test; made for the library ID below as a
// store makes one) reads with its values: any change of the key derivation or the layout would
// leave the files users hold unreadable.
TEST(DataFile, AFileOfTheReleasedFormReads)
{
    const std::string path =
        std::string(VELLUM_TEST_SOURCE_DIR) + "/tests/unit/metadata/fixtures/purchase-0123456789abcdef.vld";
    const std::string libraryId = "0123456789abcdef0123456789abcdef";
    const QNpdfdFile file(path, libraryId);
    ASSERT_EQ(file.state(), QNpdfdFile::State::Read);
    const std::pair<const char*, const char*> values[] = {
        {"ContentsURL", "https://store.example.com/contents/C0001234/book.pdf"},
        {"ContentsType", "QNPDF"},
        {"DownloadID", "d0c5a1e2f3b4c5d6"},
        {"Title", "A Fixed Title"},
        {"SalesURL1", "https://store.example.com/sequel"},
        {"Tag", "Fixtures"},
    };
    for (const auto& [key, value] : values)
        EXPECT_EQ(file.GetMetaData(key), value) << key;
    // The same bytes under another library ID get a state of their own, distinct from NotXml.
    EXPECT_EQ(QNpdfdFile(path, "ffffffffffffffffffffffffffffffff").state(), QNpdfdFile::State::NotForThisLibrary);
}
