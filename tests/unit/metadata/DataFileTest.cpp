#include <gtest/gtest.h>

#include "common/DataFileCipher.h"
#include "metadata/QNpdfdFile.h"
#include "tests/support/ScopedTempDir.h"

TEST(DataFile, ReadsTheStoresValuesAndRefusesDeclaredEntities)
{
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
        DataFileCipher(libraryId).encipherToFile(c.xml, path);
        const QNpdfdFile file(path, libraryId);
        EXPECT_EQ(file.state(), c.state) << c.what;
        EXPECT_EQ(file.GetMetaData("DownloadID"), c.downloadId) << c.what;
    }
}
