/*
 * Turns bytes into other bytes or text for the PDF code: zlib and hexadecimal work goes straight
 * to two back ends, while octal text, the PNG Up predictor and printf-style text are worked out
 * here. No function keeps state between calls. Reading a Flate stream with predictor 12 runs
 * Inflate first and then PngPredictionUpDec on its result.
 */
#include "QNPdfLib/PdfCodec.h"

#include <cstdarg>
#include <cstdio>

#include "QNPdfLib/posix/Compress_Imp.h"
#include "QNPdfLib/posix/Crypt_Imp.h"

namespace QNPdfLib {

BinaryData Inflate(const BinaryData& data, std::uint32_t capacity)
{
    return Compress_Imp::inflate(data, capacity);
}

BinaryData Deflate(const BinaryData& data, int level, int strategy)
{
    return Compress_Imp::deflate(data, level, strategy);
}

std::string Base16Enc(const BinaryData& data, bool uppercase)
{
    return Crypt_Imp::base16Encode(data, uppercase);
}

BinaryData Base16Dec(const std::string& text)
{
    return Crypt_Imp::base16Decode(text);
}

BinaryData Base8Dec(const std::string& text)
{
    if (text.size() % 3 != 0) {
        return {};
    }
    const auto digit = [](char c) { return (c >= '0' && c <= '9') ? c - '0' : 0; };
    std::string bytes;
    bytes.reserve(text.size() / 3);
    for (std::size_t i = 0; i < text.size(); i += 3) {
        // "101" gives 1*64 + 0*8 + 1 = 65, the byte 'A'; "777" gives 511, of which the cast keeps
        // the low eight bits, 255.
        bytes.push_back(static_cast<char>(digit(text[i]) * 64 + digit(text[i + 1]) * 8 + digit(text[i + 2])));
    }
    return BinaryData(bytes);
}

BinaryData PngPredictionUpDec(const BinaryData& data, std::uint32_t columns)
{
    const std::uint64_t rowSize = static_cast<std::uint64_t>(columns) + 1;
    const std::uint64_t fullRows = data.GetDataSize() / rowSize;
    const std::uint64_t partial = data.GetDataSize() % rowSize;
    // With 4 columns, 12 bytes are two full rows of 5 and a partial row of 2, so 2*4 + 1 = 9 bytes
    // come out.
    const std::uint64_t size = fullRows * columns + (partial > 0 ? partial - 1 : 0);
    // Written in place into a buffer of the exact size: no second copy of the data.
    BinaryData out = BinaryData::WithSize(static_cast<std::uint32_t>(size));
    std::uint8_t* const output = out.GetData();
    std::uint64_t written = 0;
    for (std::uint64_t row = 0; row < data.GetDataSize(); row += rowSize) {
        const std::uint64_t rowStart = written;
        for (std::uint64_t i = 1; i < rowSize && row + i < data.GetDataSize(); ++i) {
            std::uint8_t byte = data[static_cast<std::uint32_t>(row + i)];
            if (row > 0) {
                // The byte above sits `columns` places back in the output; the sum wraps at 256,
                // so 250 + 10 gives 4.
                byte = static_cast<std::uint8_t>(byte + output[rowStart - columns + i - 1]);
            }
            output[written++] = byte;
        }
    }
    return out;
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
