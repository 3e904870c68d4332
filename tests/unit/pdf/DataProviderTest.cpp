/*
 * Checks line reading, searching and plain reading over two sources of bytes, a file and a memory
 * map, which have to behave alike. The parameterised tests write their content to a temporary
 * file, open it through the provider chosen by the parameter and then use the common interface.
 * Most of them also check the position afterwards, since callers continue reading from there.
 * Separate tests at the end cover what differs: writes to a map stay in memory, writes to a file
 * reach the disk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QNPdfLib/Exception.h"
#include "QNPdfLib/FileIO.h"
#include "QNPdfLib/MemoryMapFileIO.h"
#include "tests/support/pdf/PdfWriter.h"
#include "tests/support/ScopedTempDir.h"

using namespace QNPdfLib;

namespace {
// Runs each check against both providers over the same file.
class DataProviderTest : public ::testing::TestWithParam<bool> {
protected:
    // Replaces the content of the same file on each call and reopens the same member. Tests that
    // call it in a loop rely on the position being back at 0.
    IDataProvider& open(const std::string& bytes)
    {
        writeFile(m_dir.file("data"), bytes);
        if (GetParam()) {
            m_map.open(m_dir.file("data"));
            return m_map;
        }
        m_file.open(m_dir.file("data"), IFileIO::ReadOnly, false);
        return m_file;
    }

    ScopedTempDir m_dir;
    FileIO m_file;
    MemoryMapFileIO m_map;
};

TEST_P(DataProviderTest, ReadLineEndsAtCrLfCrOrLfWhateverThePieceSize)
{
    // With pieces of 3 bytes the first one ends between CR and LF. The pair must still count as
    // one line end, or an empty line would appear before "cd". The lone CR after "cd" must not
    // swallow the "e".
    const std::string text = "ab\r\ncd\ref\n";
    for (std::uint32_t chunk : {1u, 2u, 3u, 4u, 7u, 65535u}) {
        IDataProvider& data = open(text);
        EXPECT_EQ(data.readLine(chunk).GetDataByString(), "ab") << chunk;
        EXPECT_EQ(data.readLine(chunk).GetDataByString(), "cd") << chunk;
        EXPECT_EQ(data.readLine(chunk).GetDataByString(), "ef") << chunk;
        EXPECT_EQ(data.position(), 10u) << chunk;
        EXPECT_EQ(data.readLine(chunk).GetDataSize(), 0u) << "at the end, without looping";
        EXPECT_EQ(data.position(), 10u);
    }
}

TEST_P(DataProviderTest, ReadLineReturnsTheLastUnterminatedLine)
{
    IDataProvider& data = open("x\nlast");
    data.readLine(2);
    EXPECT_EQ(data.readLine(2).GetDataByString(), "last");
    EXPECT_EQ(data.position(), 6u);
}

TEST_P(DataProviderTest, LongLinesAreReadInLinearTimeAndCutAtTheLimit)
{
    // Read in 64-byte pieces as the file operator does; a quadratic reader needs minutes here.
    const std::string longLine(2u << 20, '7');
    IDataProvider& data = open(longLine + "\r\nnext\n");
    EXPECT_EQ(data.readLine(64, 1024).GetDataByString(), std::string(1024, '7'));
    EXPECT_EQ(data.position(), longLine.size() + 2) << "the rest of the line is skipped";
    EXPECT_EQ(data.readLine(64, 1024).GetDataByString(), "next");
    data.setPosition(0);
    EXPECT_EQ(data.readLine(64).GetDataSize(), longLine.size()) << "no limit: the whole line";
    data.setPosition(0);
    // A limit of 0 returns nothing but still moves past the whole line, so the second call skips
    // "next" and its newline, the 5 in the sum below.
    EXPECT_EQ(data.readLine(64, 0).GetDataSize(), 0u);
    EXPECT_EQ(data.readLine(64, 0).GetDataByString(), "") << "now at the line after it";
    EXPECT_EQ(data.position(), longLine.size() + 2 + 5);
}

TEST_P(DataProviderTest, FindSeesPatternsAcrossPiecesAndRestoresThePosition)
{
    const std::string text = "0123456789startxref0123startxref9";
    IDataProvider& data = open(text);
    data.setPosition(3);
    // The pattern has 9 bytes, so pieces of 1 and 4 can never hold it whole, and the larger ones
    // may cut it at different places. The matches cover bytes 10 to 18 and 23 to 31. A limit of 18
    // therefore excludes the first, whose end is 19, and a limit of 31 excludes the second, whose
    // end is 32.
    for (std::uint32_t chunk : {1u, 4u, 11u, 12u, 65535u}) {
        EXPECT_EQ(data.find(BinaryData("startxref"), 0, -1, chunk), 10) << chunk;
        EXPECT_EQ(data.find(BinaryData("startxref"), 11, -1, chunk), 23) << chunk;
        EXPECT_EQ(data.find(BinaryData("startxref"), 0, 18, chunk), -1) << "must end before `to`";
        EXPECT_EQ(data.rfind(BinaryData("startxref"), 0, -1, chunk), 23) << chunk;
        EXPECT_EQ(data.rfind(BinaryData("startxref"), 0, 31, chunk), 10) << chunk;
        EXPECT_EQ(data.rfind(BinaryData("nothing"), 0, -1, chunk), -1) << chunk;
    }
    EXPECT_EQ(data.position(), 3u);
}

TEST_P(DataProviderTest, SearchesRefuseAnEmptyRange)
{
    IDataProvider& data = open("abc");
    // Starting at 3 in a 3-byte file leaves nothing to search, which is an error and not a -1.
    // Both directions report it under the name of find.
    for (auto search : {&IDataProvider::find, &IDataProvider::rfind}) {
        try {
            (data.*search)(BinaryData("a"), 3, -1, 10);
            FAIL();
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind("IFileIO::find : invalid parameter.\n", 0), 0u) << e.what();
        }
    }
    EXPECT_THROW(data.find(BinaryData("a"), 2, 1), Exception);
}

TEST_P(DataProviderTest, ReadPastTheEndReturnsFewerBytes)
{
    IDataProvider& data = open("abcdef");
    EXPECT_EQ(data.read(4, 100).GetDataByString(), "ef");
    EXPECT_EQ(data.position(), 6u);
    // A huge request never allocates beyond the file.
    data.setPosition(0);
    // The request is close to 4 GiB, yet the result is the 6 bytes that exist.
    EXPECT_EQ(data.read(0xFFFFFFF0u).GetDataSize(), 6u);
}

INSTANTIATE_TEST_SUITE_P(Providers, DataProviderTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MemoryMap" : "File"; });

TEST(MemoryMapFileIO, WritesStayInMemoryAndNeverGrowTheMap)
{
    ScopedTempDir dir;
    writeFile(dir.file("f"), "hello");
    MemoryMapFileIO map;
    map.open(dir.file("f"));
    map.setFilePointer(1);
    map.write(BinaryData("EL"));
    EXPECT_EQ(BinaryData(map.data(), map.dataSize()).GetDataByString(), "hELlo");
    // The pointer may stand at the end, 5, but writing there raises and leaves the content as it
    // was. Position 6 is refused by setFilePointer itself.
    map.setFilePointer(5);
    try {
        map.write(BinaryData("!"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("MemoryMapFileIO_Imp::write : over max data size.\n", 0), 0u);
    }
    EXPECT_EQ(BinaryData(map.data(), map.dataSize()).GetDataByString(), "hELlo");
    EXPECT_THROW(map.setFilePointer(6), Exception);
    map.close();
    EXPECT_EQ(readFile(dir.file("f")), "hello");
}

TEST(MemoryMapFileIO, OpenFailureNamesTheFileAndLeavesItClosed)
{
    MemoryMapFileIO map;
    try {
        map.open("/nonexistent/x.pdf");
        FAIL();
    } catch (const Exception& e) {
        // 2 is the system error number for a missing file, ENOENT.
        EXPECT_NE(std::string(e.what()).find("open file : 2: "), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("'/nonexistent/x.pdf'"), std::string::npos) << e.what();
    }
    // After the failed open the object still answers: size 0 and empty reads, with no exception.
    EXPECT_EQ(map.dataSize(), 0u);
    EXPECT_EQ(map.read(10).GetDataSize(), 0u);
}

TEST(FileIO, CreateWriteCopyRemove)
{
    ScopedTempDir dir;
    FileIO file;
    file.open(dir.file("a"), IFileIO::ReadWrite, true);
    file.write(BinaryData("hello"));
    file.setFilePointer(1);
    file.write(BinaryData("EL"));
    EXPECT_EQ(file.getFileSize(), 5u);
    file.close();
    file.close(); // harmless twice
    EXPECT_EQ(readFile(dir.file("a")), "hELlo");

    writeFile(dir.file("b"), "old");
    // The last argument permits replacing an existing target. Without it the copy raises.
    EXPECT_THROW(file.copy(dir.file("a"), dir.file("b"), false), Exception);
    file.copy(dir.file("a"), dir.file("b"), true);
    EXPECT_EQ(readFile(dir.file("b")), "hELlo");
    file.remove(dir.file("b"));
    EXPECT_FALSE(file.exist(dir.file("b")));
    file.remove(dir.file("b")); // nothing there: nothing happens
    EXPECT_TRUE(file.exist(dir.path()));
}
} // namespace
