#pragma once
#include <cstdint>
#include <string>

#include "QNPdfLib/BinaryData.h"

namespace QNPdfLib {

// Positioned reads and chunked searches over a file, whichever way it is reached. The searches
// read one piece at a time and restore the position they found.
class IDataProvider {
public:
    static constexpr std::uint32_t kDefaultChunk = 65535;
    // Piece size for skipping the rest of a line beyond its limit.
    static constexpr std::uint32_t kSkipChunk = 65536;

    virtual void setPosition(std::uint32_t position) = 0;
    virtual std::uint32_t position() = 0;
    virtual std::uint32_t size() = 0;
    virtual BinaryData read(std::uint32_t count) = 0;
    virtual void write(const BinaryData& buffer) = 0;
    virtual ~IDataProvider() = default;

    // Sets the position to from and reads to - from bytes.
    BinaryData read(std::uint32_t from, std::uint32_t to);
    // Absolute position of the first match in [from, to) (to = -1: the size), or -1. Raises
    // "invalid parameter." when from is not below to.
    std::int64_t find(const BinaryData& pattern, std::uint32_t from, std::int64_t to = -1,
                      std::uint32_t chunk = kDefaultChunk);
    // Absolute position of the last match in [from, min(to, size)), or -1. Raises "invalid
    // parameter." when from is not below that end.
    std::int64_t rfind(const BinaryData& pattern, std::uint32_t from, std::int64_t to = -1,
                       std::uint32_t chunk = kDefaultChunk);
    // The bytes up to the next CR, LF or CR LF, at most `limit` of them (the rest of a longer
    // line is skipped); the position ends just after the line end (or at the end of the data).
    // Linear in the length of the line.
    BinaryData readLine(std::uint32_t chunk = kDefaultChunk, std::uint32_t limit = BinaryData::npos);
};

} // namespace QNPdfLib
