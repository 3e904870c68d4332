#include "QNPdfLib/ASCII85.h"

#include "QNPdfLib/Exception.h"

namespace QNPdfLib {

namespace {
// Walks the data once, handing each decoded group (its value and its byte count) to `group`.
template <typename Group>
void eachGroup(const BinaryData& data, Group group)
{
    std::uint32_t digits[5] = {};
    int count = 0;
    const auto flush = [&](int length) {
        // A partial group of n characters is padded with 'u' (84) and gives n - 1 bytes.
        std::uint64_t value = 0;
        for (int i = 0; i < 5; ++i) {
            value = value * 85 + (i < length ? digits[i] : 84);
        }
        group(static_cast<std::uint32_t>(value), length - 1); // an overflowing group wraps, as in most readers
    };
    for (std::uint32_t i = 0; i < data.GetDataSize(); ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '~') {
            break; // "~>" ends the data
        }
        if (c == 'z' && count == 0) {
            group(0, 4);
            continue;
        }
        if (c < '!' || c > 'u') {
            continue; // white space and anything outside the alphabet
        }
        digits[count++] = static_cast<std::uint32_t>(c - '!');
        if (count == 5) {
            flush(5);
            count = 0;
        }
    }
    if (count > 1) {
        flush(count);
    }
}
} // namespace

BinaryData ASCII85::Decode(const BinaryData& data, std::uint32_t budget)
{
    std::uint64_t size = 0;
    eachGroup(data, [&](std::uint32_t, int bytes) { size += static_cast<std::uint64_t>(bytes); });
    if (size > budget) {
        QNPDF_THROW("ASCII85Decode", "decoded data exceed their budget.");
    }
    BinaryData out = BinaryData::WithSize(static_cast<std::uint32_t>(size));
    std::uint8_t* next = out.GetData();
    eachGroup(data, [&](std::uint32_t word, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            *next++ = static_cast<std::uint8_t>(word >> (24 - 8 * i));
        }
    });
    return out;
}

} // namespace QNPdfLib
