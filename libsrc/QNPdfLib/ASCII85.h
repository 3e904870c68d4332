#pragma once
#include <cstdint>

#include "QNPdfLib/BinaryData.h"

namespace QNPdfLib {

// The ASCII85Decode filter of PDF: base-85 groups of five characters, "z" for four zero bytes,
// white space ignored, a final partial group, and "~>" ending the data.
class ASCII85 final {
public:
    // Characters outside the alphabet are skipped. The decoded size is counted before anything
    // is allocated: beyond `budget` bytes it raises Exception.
    static BinaryData Decode(const BinaryData& data, std::uint32_t budget = 0xFFFFFFFFu);
};

} // namespace QNPdfLib
