#include "PdfCodec.h"

#include <cstdarg>
#include <cstdio>

#include "posix/Compress_Imp.h"
#include "posix/Crypt_Imp.h"

namespace QNPdfLib {

BinaryData Inflate(const BinaryData& data, std::uint32_t capacity) { return Compress_Imp::inflate(data, capacity); }

BinaryData Deflate(const BinaryData& data, int level, int strategy)
{
    return Compress_Imp::deflate(data, level, strategy);
}

std::string Base16Enc(const BinaryData& data, bool uppercase) { return Crypt_Imp::base16Encode(data, uppercase); }

BinaryData Base16Dec(const std::string& text) { return Crypt_Imp::base16Decode(text); }

BinaryData Base8Dec(const std::string& text)
{
    if (text.size() % 3 != 0) {
        return {};
    }
    const auto digit = [](char c) { return (c >= '0' && c <= '9') ? c - '0' : 0; };
    std::string bytes;
    bytes.reserve(text.size() / 3);
    for (std::size_t i = 0; i < text.size(); i += 3) {
        bytes.push_back(static_cast<char>(digit(text[i]) * 64 + digit(text[i + 1]) * 8 + digit(text[i + 2])));
    }
    return BinaryData(bytes);
}

BinaryData PngPredictionUpDec(const BinaryData& data, std::uint32_t columns)
{
    const std::uint64_t rowSize = static_cast<std::uint64_t>(columns) + 1;
    std::string out;
    out.reserve(data.GetDataSize());
    std::size_t previousRow = 0; // offset in `out` of the previous output row
    bool first = true;
    for (std::uint64_t row = 0; row < data.GetDataSize(); row += rowSize) {
        const std::size_t rowStart = out.size();
        for (std::uint64_t i = 1; i < rowSize && row + i < data.GetDataSize(); ++i) {
            auto byte = data[static_cast<std::uint32_t>(row + i)];
            if (!first) {
                byte = static_cast<std::uint8_t>(byte + static_cast<std::uint8_t>(out[previousRow + i - 1]));
            }
            out.push_back(static_cast<char>(byte));
        }
        previousRow = rowStart;
        first = false;
    }
    return BinaryData(out);
}

std::string StringFormat(const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return written < 0 ? std::string() : std::string(buffer);
}

} // namespace QNPdfLib
