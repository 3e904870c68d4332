/*
 * Encodes a zlib stream by hand with fixed Huffman codes, through a writer that gathers single
 * bits into bytes. Groups of one pseudo-random literal and 40 copies of the longest length repeat
 * until the requested size is reached.
 */
#include "tests/support/pdf/FlateBomb.h"

#include <cstdint>

#include "QNPdfLib/BinaryData.h"
#include "QNPdfLib/PdfCodec.h"

namespace {
// Deflate packs bits from the least significant bit of each byte on; Huffman codes go in from
// their most significant bit.
class BitWriter {
public:
    void bits(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            put((value >> i) & 1u);
        }
    }
    // Runs from the top bit down: code(0xC5, 8) puts 1, 1, 0, 0, 0, 1, 0, 1.
    void code(std::uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            put((value >> i) & 1u);
        }
    }
    std::string finish()
    {
        // A last byte that is only partly filled goes out with zeros in its unused high bits.
        if (m_used > 0) {
            m_bytes.push_back(static_cast<char>(m_current));
        }
        return m_bytes;
    }

private:
    void put(std::uint32_t bit)
    {
        m_current |= static_cast<std::uint8_t>(bit << m_used);
        if (++m_used == 8) {
            m_bytes.push_back(static_cast<char>(m_current));
            m_current = 0;
            m_used = 0;
        }
    }
    std::string m_bytes;
    std::uint8_t m_current = 0;
    int m_used = 0;
};

constexpr int kCopiesPerLiteral = 40;
// One group inflates to 1 + 258 * 40 = 10321 bytes and takes 8 + 40 * 13 = 528 bits, which is 66
// bytes.
constexpr std::size_t kBytesPerGroup = 1 + 258 * kCopiesPerLiteral;
} // namespace

std::string FlateBomb::expandingStream(std::size_t inflatedBytes)
{
    BitWriter out;
    out.bits(1, 1); // last block
    out.bits(1, 2); // fixed Huffman codes
    std::uint32_t seed = 12345;
    // Whole groups are written, so the size is rounded up: asking for 1 byte gives 10321, asking
    // for 0 gives an empty block.
    for (std::size_t done = 0; done < inflatedBytes; done += kBytesPerGroup) {
        seed = seed * 1103515245u + 12345u;
        // Literals 0 to 143 have the eight-bit codes 0x30 to 0xBF; the remainder by 144 keeps the
        // sum in that range.
        out.code(0x30 + (seed >> 16) % 144, 8); // a literal 0..143
        for (int i = 0; i < kCopiesPerLiteral; ++i) {
            out.code(0xC5, 8); // length 258 (symbol 285)
            out.code(0, 5); // distance 1
        }
    }
    out.code(0, 7); // end of block
    return std::string("\x78\x9c", 2) + out.finish() + std::string(4, '\0');
}

std::string FlateBomb::twoStages(std::size_t inflatedBytes)
{
    return QNPdfLib::Deflate(QNPdfLib::BinaryData(expandingStream(inflatedBytes))).GetDataByString();
}
