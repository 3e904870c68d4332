#include "QNPdfLib/ASCII85.h"

#include <string>

namespace QNPdfLib {

namespace {
void flushGroup(std::string& out, const std::uint32_t (&digits)[5], int count)
{
    // A partial group of n characters is padded with 'u' (84) and gives n - 1 bytes.
    std::uint64_t value = 0;
    for (int i = 0; i < 5; ++i) {
        value = value * 85 + (i < count ? digits[i] : 84);
    }
    const auto word = static_cast<std::uint32_t>(value); // an overflowing group wraps, as in most readers
    for (int i = 0; i < count - 1; ++i) {
        out.push_back(static_cast<char>(word >> (24 - 8 * i)));
    }
}
} // namespace

BinaryData ASCII85::Decode(const BinaryData& data)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(data.GetDataSize()) / 5 * 4 + 4);
    std::uint32_t digits[5] = {};
    int count = 0;
    for (std::uint32_t i = 0; i < data.GetDataSize(); ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '~') {
            break; // "~>" ends the data
        }
        if (c == 'z' && count == 0) {
            out.append(4, '\0');
            continue;
        }
        if (c < '!' || c > 'u') {
            continue; // white space and anything outside the alphabet
        }
        digits[count++] = static_cast<std::uint32_t>(c - '!');
        if (count == 5) {
            flushGroup(out, digits, 5);
            count = 0;
        }
    }
    if (count > 1) {
        flushGroup(out, digits, count);
    }
    return BinaryData(out);
}

} // namespace QNPdfLib
