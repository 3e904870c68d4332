#pragma once
#include <cstdint>

namespace QNPdfLib {

// One cross-reference entry. A new or unknown entry is free with every number -1. An object
// kept in an object stream has no offset of its own: the stream's object number and its index
// in that stream say where it lies.
struct XrefEntry {
    std::int32_t offset = -1;
    std::int32_t objNumber = -1;
    std::int32_t generation = -1;
    char kind = 'f'; // 'n' in use, 'f' free, 'c' in an object stream
    std::uint32_t streamNumber = 0;
    std::uint32_t streamIndex = 0;
};

// How an open file's bytes are reached.
enum class DataProviderType {
    File = 1, // FileIO, opened for reading and writing
    MemoryMapFile = 2, // MemoryMapFileIO, a private copy-on-write map
};
inline constexpr DataProviderType DataProviderFile = DataProviderType::File;
inline constexpr DataProviderType DataProviderMemoryMapFile = DataProviderType::MemoryMapFile;

} // namespace QNPdfLib
