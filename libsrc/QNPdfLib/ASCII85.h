#pragma once
#include "QNPdfLib/BinaryData.h"

namespace QNPdfLib {

// The ASCII85Decode filter of PDF: base-85 groups of five characters, "z" for four zero bytes,
// white space ignored, a final partial group, and "~>" ending the data.
class ASCII85 final {
public:
    // Never fails: characters outside the alphabet are skipped.
    static BinaryData Decode(const BinaryData& data);
};

} // namespace QNPdfLib
