#include "QNPdfLib/IDataProvider.h"

#include <algorithm>
#include <string>

#include "QNPdfLib/Exception.h"

namespace QNPdfLib {

namespace {
// Puts the provider's position back when a search ends, however it ends.
class PositionKeeper {
public:
    explicit PositionKeeper(IDataProvider& provider) : m_provider(provider), m_saved(provider.position()) { }
    ~PositionKeeper() { m_provider.setPosition(m_saved); }
    PositionKeeper(const PositionKeeper&) = delete;
    PositionKeeper& operator=(const PositionKeeper&) = delete;

private:
    IDataProvider& m_provider;
    std::uint32_t m_saved;
};
} // namespace

BinaryData IDataProvider::read(std::uint32_t from, std::uint32_t to)
{
    setPosition(from);
    return to > from ? read(to - from) : BinaryData();
}

std::int64_t IDataProvider::find(const BinaryData& pattern, std::uint32_t from, std::int64_t to, std::uint32_t chunk)
{
    const std::int64_t fileSize = size();
    const std::int64_t end = to < 0 ? fileSize : std::min(to, fileSize);
    if (from >= (to < 0 ? fileSize : to) || chunk == 0 || pattern.GetDataSize() == 0) {
        QNPDF_THROW("IFileIO::find", "invalid parameter.");
    }
    PositionKeeper keeper(*this);
    const std::int64_t patternSize = pattern.GetDataSize();
    for (std::int64_t start = from; start < end; start += chunk) {
        const std::int64_t pieceEnd = std::min(end, start + chunk + patternSize - 1);
        const BinaryData piece = read(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(pieceEnd));
        const std::int64_t hit = piece.Find(pattern);
        if (hit >= 0) {
            return start + hit;
        }
        if (piece.GetDataSize() < pattern.GetDataSize() || pieceEnd >= end) {
            break;
        }
    }
    return -1;
}

std::int64_t IDataProvider::rfind(const BinaryData& pattern, std::uint32_t from, std::int64_t to, std::uint32_t chunk)
{
    const std::int64_t fileSize = size();
    const std::int64_t end = to < 0 ? fileSize : std::min(to, fileSize);
    if (from >= end || chunk == 0 || pattern.GetDataSize() == 0) {
        QNPDF_THROW("IFileIO::find", "invalid parameter.");
    }
    PositionKeeper keeper(*this);
    const std::int64_t patternSize = pattern.GetDataSize();
    for (std::int64_t high = end; high > from;) {
        const std::int64_t low = std::max<std::int64_t>(from, high - chunk);
        // Every piece but the first reaches into the one after it, for matches across the border.
        const std::int64_t pieceEnd = std::min(end, high + patternSize - 1);
        const BinaryData piece = read(static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(pieceEnd));
        const std::int64_t hit = piece.FindR(pattern);
        if (hit >= 0) {
            return low + hit;
        }
        high = low;
    }
    return -1;
}

BinaryData IDataProvider::readLine(std::uint32_t chunk, std::uint32_t limit)
{
    if (chunk == 0) {
        chunk = kDefaultChunk;
    }
    // Appends go to a string that grows geometrically, so a long line costs linear time; past
    // the limit the rest of the line is only skipped, in large pieces.
    std::string line;
    for (;;) {
        const std::uint32_t start = position();
        const BinaryData piece = read(line.size() >= limit ? std::max(chunk, kSkipChunk) : chunk);
        if (piece.GetDataSize() == 0) {
            break; // end of the data
        }
        const std::uint8_t* bytes = piece.GetData();
        const std::uint8_t* stop =
            std::find_if(bytes, bytes + piece.GetDataSize(), [](std::uint8_t c) { return c == '\r' || c == '\n'; });
        const auto length = static_cast<std::uint32_t>(stop - bytes);
        const std::size_t keep = std::min<std::size_t>(length, limit - std::min<std::size_t>(limit, line.size()));
        line.append(reinterpret_cast<const char*>(bytes), keep);
        if (length == piece.GetDataSize()) {
            continue;
        }
        std::uint32_t next = start + length + 1;
        if (*stop == '\r') {
            // The LF of a CR LF may be the first byte of the next piece.
            const bool lf = length + 1 < piece.GetDataSize() ? piece[length + 1] == '\n' : [&] {
                const BinaryData after = read(next, next + 1);
                return after.GetDataSize() == 1 && after[0] == '\n';
            }();
            if (lf) {
                ++next;
            }
        }
        setPosition(next);
        break;
    }
    return BinaryData(line);
}

} // namespace QNPdfLib
