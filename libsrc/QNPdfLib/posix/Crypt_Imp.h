#pragma once
#include <string>

#include "QNPdfLib/BinaryData.h"

namespace QNPdfLib {

// Crypto++ back-end of the base16 codec.
class Crypt_Imp final {
public:
    static std::string base16Encode(const BinaryData& data, bool uppercase);
    static BinaryData base16Decode(const std::string& text);
};

} // namespace QNPdfLib
