/*
 * Checks searching, editing and line reading on an open file, all of which work in blocks and
 * start at the handle's current position. Each test writes a small file, opens it through the
 * fixture, moves the position and then compares results or the file's bytes. Block sizes are
 * chosen so that matches, tails and line ends fall across block borders. The searches and insert
 * must leave the position where it was, and several steps rely on that.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "common/QNException.h"
#include "common/QNFileHandleUtil.h"
#include "common/QNUtilCodec.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/FileContents.h"
#include "tests/support/TestBundle.h"

namespace {

class FileHandleUtilTest : public ::testing::Test {
protected:
    // The temporary stream is closed at the end of its statement, so the content is on file before
    // the handle opens it. A second call in one test would overwrite the same file.
    QNFileHandle open(const std::string& content)
    {
        std::ofstream(m_dir.file("f"), std::ios::binary) << content;
        return QNFileHandle(m_dir.file("f"), QNFileHandle::Mode::ReadWrite);
    }
    // Reads the file separately from the handle, so an edit counts only once it has reached the
    // file.
    std::string content() const { return readFile(m_dir.file("f")); }

    ScopedTempDir m_dir;
};

QNBytes bytes(const std::string& text)
{
    return QNUtil::toBytes(text);
}

} // namespace

TEST_F(FileHandleUtilTest, FindAcrossTheDefaultBlockBorder)
{
    // The default block is 65535 bytes: put the pattern so that it straddles the border.
    std::string data(70000, 'x');
    // The first block ends at offset 65534, so it holds NE and the next one holds ED.
    data.replace(65533, 4, "NEED");
    auto handle = open(data);
    EXPECT_EQ(QNFileHandleUtil::find(bytes("NEED"), handle), 65533);
    EXPECT_EQ(handle.offsetInFile(), 0) << "position kept";
    EXPECT_EQ(QNFileHandleUtil::fileSize(handle), 70000);

    handle.seekToFileOffset(65534);
    EXPECT_EQ(QNFileHandleUtil::find(bytes("NEED"), handle), -1) << "search starts at the position";
    EXPECT_EQ(handle.offsetInFile(), 65534);
}

TEST_F(FileHandleUtilTest, FindAndReverseFindWithSmallBlocks)
{
    auto handle = open("abcXYabcXYabc");
    struct Case {
        const char* name;
        std::int64_t position;
        std::size_t buffSize;
        const char* pattern;
        std::int64_t forward;
        std::int64_t backward;
    };
    // XY stands at offsets 3 and 8. From position 9 the match at 8 would end at 10, beyond the
    // position, so the reverse search gives 3. From position 3, abc at 0 ends exactly there and
    // counts.
    const Case cases[] = {
        {"from start", 0, 4, "XY", 3, -1},
        {"reverse from end finds last", 13, 4, "XY", -1, 8},
        {"reverse needs the whole match before the position", 9, 4, "XY", -1, 3},
        {"block equal to pattern length", 0, 2, "XY", 3, -1},
        {"block shorter than pattern", 0, 1, "XY", -1, -1},
        {"absent", 13, 5, "ZZ", -1, -1},
        {"match at offset 0 backwards", 3, 64, "abc", 5, 0},
    };
    for (const auto& c : cases) {
        handle.seekToFileOffset(c.position);
        EXPECT_EQ(QNFileHandleUtil::find(bytes(c.pattern), handle, c.buffSize), c.forward) << c.name;
        // There is no new seek here: the reverse search starts where find left the handle.
        EXPECT_EQ(QNFileHandleUtil::rfind(bytes(c.pattern), handle, c.buffSize), c.backward) << c.name;
        EXPECT_EQ(handle.offsetInFile(), c.position) << c.name;
    }
}

TEST_F(FileHandleUtilTest, InsertAndEraseMoveTheTailBlockByBlock)
{
    auto handle = open("0123456789");
    handle.seekToFileOffset(3);
    // The tail of 7 bytes does not fit one 4-byte block, so it has to move in pieces without
    // overwriting bytes not yet moved.
    QNFileHandleUtil::insert(bytes("abc"), handle, 4);
    EXPECT_EQ(content(), "012abc3456789");
    EXPECT_EQ(handle.offsetInFile(), 3);

    // Works at offset 3 because insert kept the position, and so undoes the insertion exactly.
    QNFileHandleUtil::erase(3, handle, 3);
    EXPECT_EQ(content(), "0123456789");

    handle.seekToFileOffset(8);
    QNFileHandleUtil::erase(100, handle);
    EXPECT_EQ(content(), "01234567") << "erasing past the end truncates at the position";

    handle.seekToFileOffset(8);
    QNFileHandleUtil::insert(bytes("END"), handle);
    EXPECT_EQ(content(), "01234567END") << "insert at the end appends";
}

TEST_F(FileHandleUtilTest, InsertRefusesABufferSmallerThanTheData)
{
    auto handle = open("0123456789");
    handle.seekToFileOffset(2);
    try {
        // Six bytes against a buffer of five; the size has to be checked before the first write,
        // or the file would be left half changed.
        QNFileHandleUtil::insert(bytes("abcdef"), handle, 5);
        FAIL() << "expected QNInvalidParam";
    } catch (const QNException& error) {
        EXPECT_EQ(error.name(), "QNInvalidParam");
        EXPECT_EQ(error.reason(), "buffer size have to be larger than target size.");
    }
    EXPECT_EQ(content(), "0123456789") << "untouched";
}

TEST_F(FileHandleUtilTest, ReadLineWithEveryLineEnd)
{
    // A CR as the last byte of the first 8192-byte block, its LF in the next.
    std::string longLine(8191, 'L');
    // Counted from the start of its line, the 8191 letters and the CR fill 8192 bytes. If the LF
    // were not taken with them, the next read would give an empty line instead of "last".
    auto handle = open("lf\ncrlf\r\ncr\rempty\n\n" + longLine + "\r\nlast");
    const char* expected[] = {"lf", "crlf", "cr", "empty", ""};
    for (const char* line : expected)
        EXPECT_EQ(QNFileHandleUtil::readLine(handle), std::optional<std::string>(line));
    EXPECT_EQ(QNFileHandleUtil::readLine(handle), std::optional<std::string>(longLine));
    EXPECT_EQ(QNFileHandleUtil::readLine(handle), std::optional<std::string>("last")) << "no line end at the end";
    // The end of the file is nullopt, distinct from the empty string of an empty line.
    EXPECT_EQ(QNFileHandleUtil::readLine(handle), std::nullopt);
}

TEST_F(FileHandleUtilTest, OpeningAMissingFileRaises)
{
    EXPECT_THROW(QNFileHandle(m_dir.file("missing"), QNFileHandle::Mode::Read), QNException);
}
