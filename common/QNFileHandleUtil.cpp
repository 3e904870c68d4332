/*
 * Searches and edits a file through an open handle, holding one block of it in memory at a time.
 * The searches walk overlapping blocks forwards or backwards from the handle's position, and the
 * text versions convert to bytes and call the byte versions. insert and erase shift the file's
 * tail in opposite directions, each in the block order that reads bytes before they are
 * overwritten. PositionKeeper puts the position back in all of these, while readLine does without
 * it because advancing the position is part of its result.
 */
#include "common/QNFileHandleUtil.h"

#include <algorithm>
#include <functional>

#include "common/QNException.h"

namespace {

// Restores the handle's position when the operation ends, also on an exception.
class PositionKeeper final {
public:
    explicit PositionKeeper(QNFileHandle& handle) : m_handle(handle), m_offset(handle.offsetInFile()) { }
    ~PositionKeeper()
    {
        // An exception leaving a destructor would end the program, so a failed seek is dropped and
        // the position then stays where the operation left it.
        try {
            m_handle.seekToFileOffset(m_offset);
        } catch (...) { }
    }
    PositionKeeper(const PositionKeeper&) = delete;
    PositionKeeper& operator=(const PositionKeeper&) = delete;
    std::int64_t offset() const { return m_offset; }

private:
    QNFileHandle& m_handle;
    std::int64_t m_offset;
};

} // namespace

std::int64_t QNFileHandleUtil::fileSize(QNFileHandle& handle)
{
    // The return value is taken before keep is destroyed, so the seek back does not affect it.
    PositionKeeper keep(handle);
    return handle.seekToEndOfFile();
}

std::int64_t QNFileHandleUtil::find(const QNBytes& pattern, QNFileHandle& handle, std::size_t buffSize)
{
    if (pattern.empty() || buffSize == 0)
        return -1;
    PositionKeeper keep(handle);
    std::int64_t position = keep.offset();
    // The skip table is built once and serves all blocks; the searcher refers to pattern's own
    // bytes.
    const std::boyer_moore_horspool_searcher searcher(pattern.begin(), pattern.end());
    for (;;) {
        handle.seekToFileOffset(position);
        const QNBytes block = handle.readDataOfLength(buffSize);
        if (block.empty() || block.size() < pattern.size())
            return -1;
        const auto hit = std::search(block.begin(), block.end(), searcher);
        if (hit != block.end())
            return position + (hit - block.begin());
        if (block.size() < buffSize)
            return -1; // the end of the file
        // The next block overlaps this one so that a match across the border is found.
        position += static_cast<std::int64_t>(block.size() - (pattern.size() - 1));
    }
}

std::int64_t QNFileHandleUtil::rfind(const QNBytes& pattern, QNFileHandle& handle, std::size_t buffSize)
{
    if (pattern.empty() || buffSize == 0)
        return -1;
    PositionKeeper keep(handle);
    std::int64_t searchEnd = keep.offset();
    for (;;) {
        // Near the start of the file the block is shorter than buffSize, so the read length is
        // computed from both ends.
        const std::int64_t blockStart = std::max<std::int64_t>(0, searchEnd - static_cast<std::int64_t>(buffSize));
        handle.seekToFileOffset(blockStart);
        const QNBytes block = handle.readDataOfLength(static_cast<std::size_t>(searchEnd - blockStart));
        if (block.size() < pattern.size())
            return -1;
        // Blocks are visited from the back, so the last match in the first block that has one is
        // the last match overall.
        const auto hit = std::find_end(block.begin(), block.end(), pattern.begin(), pattern.end());
        if (hit != block.end())
            return blockStart + (hit - block.begin());
        if (blockStart == 0)
            return -1;
        // The overlap again is one byte less than the pattern: a block from 15 to 25 and a 3-byte
        // pattern give 17 as the next end, so a match on bytes 14 to 16 is still found.
        const std::int64_t next = blockStart + static_cast<std::int64_t>(pattern.size()) - 1;
        if (next >= searchEnd)
            return -1; // a block no longer than the pattern cannot make progress
        searchEnd = next;
    }
}

std::int64_t QNFileHandleUtil::find(const std::string& pattern, QNFileHandle& handle, std::size_t buffSize)
{
    return find(QNBytes(pattern.begin(), pattern.end()), handle, buffSize);
}

std::int64_t QNFileHandleUtil::rfind(const std::string& pattern, QNFileHandle& handle, std::size_t buffSize)
{
    return rfind(QNBytes(pattern.begin(), pattern.end()), handle, buffSize);
}

void QNFileHandleUtil::insert(const QNBytes& data, QNFileHandle& handle, std::size_t buffSize)
{
    if (buffSize < data.size() || buffSize == 0)
        throw QNException(QNExceptionName::kInvalidParam, "buffer size have to be larger than target size.");
    PositionKeeper keep(handle);
    const std::int64_t at = keep.offset();
    const auto shift = static_cast<std::int64_t>(data.size());
    // Move the tail towards the end, last block first, so nothing is overwritten before it is read.
    std::int64_t end = handle.seekToEndOfFile();
    // Inserting 2 bytes at 4 into a 10-byte file with 4-byte blocks moves bytes 6-9 to 8, then 4-5
    // to 6, which leaves 4-5 free for the data.
    while (end > at) {
        const std::int64_t start = std::max(at, end - static_cast<std::int64_t>(buffSize));
        handle.seekToFileOffset(start);
        const QNBytes block = handle.readDataOfLength(static_cast<std::size_t>(end - start));
        handle.seekToFileOffset(start + shift);
        handle.writeData(block);
        end = start;
    }
    handle.seekToFileOffset(at);
    handle.writeData(data);
}

void QNFileHandleUtil::erase(std::int64_t length, QNFileHandle& handle, std::size_t buffSize)
{
    if (length <= 0 || buffSize == 0)
        return;
    PositionKeeper keep(handle);
    const std::int64_t at = keep.offset();
    const std::int64_t size = handle.seekToEndOfFile();
    // Nothing remains behind the removed range, so cutting is enough; with the position past the
    // end, min keeps the file from growing.
    if (at + length >= size) {
        handle.truncateFileAtOffset(std::min(at, size));
        return;
    }
    // The tail moves towards the start, so here the first block goes first. Removing 3 bytes at 2
    // from a 10-byte file copies bytes 5-9 to 2 and cuts the file at 7.
    std::int64_t from = at + length;
    std::int64_t to = at;
    while (from < size) {
        handle.seekToFileOffset(from);
        const QNBytes block = handle.readDataOfLength(
            static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(buffSize), size - from)));
        if (block.empty())
            break;
        handle.seekToFileOffset(to);
        handle.writeData(block);
        from += static_cast<std::int64_t>(block.size());
        to += static_cast<std::int64_t>(block.size());
    }
    handle.truncateFileAtOffset(size - length);
}

std::optional<std::string> QNFileHandleUtil::readLine(QNFileHandle& handle)
{
    constexpr std::size_t kBlock = 8192;
    const std::int64_t start = handle.offsetInFile();
    std::string line;
    bool any = false;
    for (;;) {
        const QNBytes block = handle.readDataOfLength(kBlock);
        if (block.empty())
            break;
        // Tells an empty line, returned as an empty string, from the end of the file, returned as
        // nullopt.
        any = true;
        const auto end =
            std::find_if(block.begin(), block.end(), [](std::uint8_t c) { return c == '\n' || c == '\r'; });
        line.append(block.begin(), end);
        if (end == block.end())
            continue;
        // The block was read ahead past the line end, so the position is worked out from the
        // start: "abc" at 100 ends with its CR at 103, next is 104, and an LF there makes it 105.
        std::int64_t next = start + static_cast<std::int64_t>(line.size()) + 1;
        if (*end == '\r') {
            // A CR followed by LF is one line end; the LF may lie in the next block.
            handle.seekToFileOffset(next);
            const QNBytes after = handle.readDataOfLength(1);
            if (!after.empty() && after[0] == '\n')
                ++next;
        }
        handle.seekToFileOffset(next);
        return line;
    }
    if (!any)
        return std::nullopt;
    // The last line has no line end; the reads have already left the position at the end of the
    // file.
    return line;
}
