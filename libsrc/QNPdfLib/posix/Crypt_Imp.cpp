#include "QNPdfLib/posix/Crypt_Imp.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>

namespace QNPdfLib {

std::string Crypt_Imp::base16Encode(const BinaryData& data, bool uppercase)
{
    std::string text;
    CryptoPP::ArraySource(data.GetData(), data.GetDataSize(), true,
                          new CryptoPP::HexEncoder(new CryptoPP::StringSink(text), uppercase));
    return text;
}

BinaryData Crypt_Imp::base16Decode(const std::string& text)
{
    // The decoder skips characters outside the alphabet and drops a last unpaired digit.
    std::string bytes;
    CryptoPP::StringSource(text, true, new CryptoPP::HexDecoder(new CryptoPP::StringSink(bytes)));
    return BinaryData(bytes);
}

} // namespace QNPdfLib
