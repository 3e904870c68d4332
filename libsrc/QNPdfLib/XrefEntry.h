#pragma once
#include <cstdint>

namespace QNPdfLib {

// One cross-reference entry. A new or unknown entry is free with every number -1.
struct XrefEntry {
    std::int32_t offset = -1;
    std::int32_t objNumber = -1;
    std::int32_t generation = -1;
    char kind = 'f'; // 'n' in use, 'f' free
};

enum DataProviderType {
    DataProviderFile = 1,          // FileIO, opened for reading and writing
    DataProviderMemoryMapFile = 2, // MemoryMapFileIO, a private copy-on-write map
};

} // namespace QNPdfLib
