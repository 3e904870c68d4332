/*
 * Reads the header of a decoded object stream at construction and parses single objects from it on
 * request. The constructor checks the header values against the data and keeps the pairs in header
 * order, plus a sorted list of offsets. object() finds the pair by number, takes the next higher
 * offset as the end, and gives that slice to the interpreter.
 */
#include "QNPdfLib/ObjectStream.h"

#include <algorithm>

#include "QNPdfLib/Exception.h"
#include "QNPdfLib/PdfInterpreter.h"
#include "QNPdfLib/PdfObjStream.h"

namespace QNPdfLib {

namespace {
const char* const kObjectStream = "ObjectStream";

bool isDigit(std::uint8_t c)
{
    return c >= '0' && c <= '9';
}

// The next unsigned integer in [pos, end), skipping white space and comments; -1 when there is none.
std::int64_t nextInteger(const BinaryData& data, std::uint32_t& pos, std::uint32_t end)
{
    // Skipping looks at the whole data and may run past the header, so the position is brought
    // back to end.
    pos = std::min(end, PdfInterpreter::skipWhiteSpaceAndComments(data, pos));
    if (pos >= end || !isDigit(data[pos])) {
        return -1;
    }
    std::int64_t value = 0;
    for (; pos < end && isDigit(data[pos]); ++pos) {
        value = value * 10 + (data[pos] - '0');
        // Checking after each digit keeps the value far below the 64-bit limit, however long the
        // digit run is.
        if (value > 0xFFFFFFFFLL) {
            return -1;
        }
    }
    return value;
}
} // namespace

ObjectStream::ObjectStream(BinaryData data, std::int64_t count, std::int64_t first) : m_data(std::move(data))
{
    if (first < 0 || first > m_data.GetDataSize()) {
        QNPDF_THROW(kObjectStream, "invalid /First value.");
    }
    // Each pair takes at least four bytes of the header: /N cannot ask for more pairs than that.
    if (count < 0 || count > first / 4 + 1) {
        // With /First 10 the limit is 10 / 4 + 1 = 3 pairs. This also bounds the reserve below.
        QNPDF_THROW(kObjectStream, "invalid /N value.");
    }
    m_first = static_cast<std::uint32_t>(first);
    m_entries.reserve(static_cast<std::size_t>(count));
    std::uint32_t pos = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t number = nextInteger(m_data, pos, m_first);
        const std::int64_t offset = nextInteger(m_data, pos, m_first);
        if (number < 0 || offset < 0) {
            QNPDF_THROW(kObjectStream, "header shorter than /N.");
        }
        // m_first is at most the data size, so the subtraction cannot wrap. When they are equal,
        // every offset is refused.
        if (offset >= m_data.GetDataSize() - m_first) {
            QNPDF_THROW(kObjectStream, "object offset lies outside the object stream.");
        }
        m_entries.emplace_back(static_cast<std::uint32_t>(number), static_cast<std::uint32_t>(offset));
        m_starts.push_back(static_cast<std::uint32_t>(offset));
    }
    // The header may list offsets in any order, and the binary search in object() needs them
    // ascending.
    std::sort(m_starts.begin(), m_starts.end());
}

PdfObjPtr<PdfObj> ObjectStream::object(std::uint32_t number, std::uint32_t index) const
{
    const auto listed = [&]() -> const std::pair<std::uint32_t, std::uint32_t>* {
        if (index < m_entries.size() && m_entries[index].first == number) {
            return &m_entries[index];
        }
        // If a number is listed twice, this search takes the first entry.
        const auto found =
            std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& entry) { return entry.first == number; });
        return found == m_entries.end() ? nullptr : &*found;
    }();
    if (!listed) {
        return {};
    }
    // An object ends where the next one in the data begins.
    const std::uint32_t start = m_first + listed->second;
    // The bound is strictly greater, so entries sharing an offset get the same full slice rather
    // than an empty one. With /First 30 and offsets 0, 20 and 50, the object at 20 spans bytes 50
    // to 80; the one at 50 runs to the end of the data.
    const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), listed->second);
    const std::uint32_t end = next == m_starts.end() ? m_data.GetDataSize() : m_first + *next;
    PdfObjPtr<PdfObj> object = PdfInterpreter::interpretPdfData(m_data.SubData(start, end - start), start);
    if (object && object->type() == PdfObj::Stream) {
        object = PdfObjPtr<PdfObjStream>(object)->dict();
    }
    return object;
}

} // namespace QNPdfLib
