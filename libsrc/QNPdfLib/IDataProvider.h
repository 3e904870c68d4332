#pragma once
#include <cstdint>

#include "BinaryData.h"

namespace QNPdfLib {

// Positioned reads and chunked searches over a file, whichever way it is reached. The searches
// read one piece at a time and restore the position they found.
class IDataProvider {
public:
    static constexpr std::uint32_t kDefaultChunk = 65535;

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
    // The bytes up to the next CR, LF or CR LF; the position ends just after it (or at the end).
    BinaryData readLine(std::uint32_t chunk = kDefaultChunk);
};

} // namespace QNPdfLib
