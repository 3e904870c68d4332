#pragma once
#include <cstdint>

#include "QNPdfLib/BinaryData.h"

namespace QNPdfLib {

// zlib back-end of the Flate codec.
class Compress_Imp final {
public:
    static BinaryData inflate(const BinaryData& data, std::uint32_t capacity);
    static BinaryData deflate(const BinaryData& data, int level, int strategy);
};

} // namespace QNPdfLib
