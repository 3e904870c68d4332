/*
 * Keeps cross-reference sections and looks up objects by number. addEntries stores a sorted list,
 * while addStream keeps the packed rows and decodes one only when find needs it. entry asks the
 * sections in the order they were added and stops at the first that lists the number, so the order
 * of the add calls decides which section prevails. m_size grows to one past the highest number
 * listed.
 */
#include "QNPdfLib/XrefTable.h"

#include <algorithm>

namespace QNPdfLib {

namespace {
// The bytes 01 0A give 266; a width of 0 gives 0.
std::uint64_t bigEndianField(const std::uint8_t* bytes, std::uint32_t width)
{
    std::uint64_t value = 0;
    for (std::uint32_t i = 0; i < width; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}
} // namespace

void XrefTable::addEntries(std::vector<XrefEntry> entries)
{
    // The stable sort keeps equal numbers in their given order, so unique retains the first one
    // given. find's binary search needs this order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const XrefEntry& a, const XrefEntry& b) { return a.objNumber < b.objNumber; });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const XrefEntry& a, const XrefEntry& b) { return a.objNumber == b.objNumber; }),
                  entries.end());
    entries.shrink_to_fit();
    if (!entries.empty()) {
        m_size = std::max(m_size, static_cast<std::uint32_t>(entries.back().objNumber) + 1);
    }
    Section section;
    section.entries = std::move(entries);
    m_sections.push_back(std::move(section));
}

void XrefTable::addStream(BinaryData rows, const std::array<std::uint32_t, 3>& widths,
                          std::vector<Subsection> subsections)
{
    Section section;
    std::uint64_t row = 0;
    for (const Subsection& subsection : subsections) {
        // Rows before each subsection: counts 3 and 2 give first rows 0 and 3.
        section.firstRows.push_back(row);
        row += subsection.count;
        // An empty subsection lists no object, so its first number must not raise the size.
        if (subsection.count > 0) {
            m_size = std::max(m_size, subsection.first + subsection.count);
        }
    }
    // Must be read before `rows` is moved from.
    m_streamBytes += rows.GetDataSize();
    section.rows = std::move(rows);
    section.widths = widths;
    section.subsections = std::move(subsections);
    m_sections.push_back(std::move(section));
}

void XrefTable::clear()
{
    m_sections.clear();
    m_size = 0;
    m_streamBytes = 0;
}

XrefEntry XrefTable::entry(std::uint32_t number) const
{
    XrefEntry found;
    for (const Section& section : m_sections) {
        // A free entry counts as found too, and so hides an entry for the same number in a later
        // section.
        if (find(section, number, found)) {
            return found;
        }
    }
    return found;
}

bool XrefTable::find(const Section& section, std::uint32_t number, XrefEntry& entry)
{
    // Sections from addEntries have no subsections. A stream section without them also comes here,
    // and finds nothing in its empty list.
    if (section.subsections.empty()) {
        const auto at = std::lower_bound(
            section.entries.begin(), section.entries.end(), number,
            [](const XrefEntry& e, std::uint32_t n) { return static_cast<std::uint32_t>(e.objNumber) < n; });
        if (at == section.entries.end() || static_cast<std::uint32_t>(at->objNumber) != number) {
            return false;
        }
        entry = *at;
        return true;
    }
    const auto [w1, w2, w3] = section.widths;
    const std::uint64_t rowSize = static_cast<std::uint64_t>(w1) + w2 + w3;
    for (std::size_t i = 0; i < section.subsections.size(); ++i) {
        const Subsection& subsection = section.subsections[i];
        // The first test keeps the unsigned subtraction from wrapping.
        if (number < subsection.first || number - subsection.first >= subsection.count) {
            continue;
        }
        // With widths 1, 2, 1, a first row of 3 and a subsection starting at 10, number 12 is row
        // 5, at byte 20. `rows` must hold as many rows as the counts add up to.
        const std::uint8_t* field =
            section.rows.GetData() + (section.firstRows[i] + (number - subsection.first)) * rowSize;
        // Without a type field every entry is an object in use, as the PDF standard says. Of a
        // field wider than four bytes only the last four count.
        const auto type = static_cast<std::uint32_t>(w1 == 0 ? 1 : bigEndianField(field, w1));
        const auto second = static_cast<std::uint32_t>(bigEndianField(field + w1, w2));
        const auto third = static_cast<std::uint32_t>(bigEndianField(field + w1 + w2, w3));
        entry = XrefEntry();
        entry.objNumber = static_cast<std::int32_t>(number);
        // Any type other than 1 or 2 leaves the entry free with offset -1, but it is still
        // reported as found.
        if (type == 1) {
            entry.offset = static_cast<std::int32_t>(second);
            entry.generation = static_cast<std::int32_t>(third);
            entry.kind = 'n';
        } else if (type == 2) {
            // The third field is the index in the stream here, and objects in object streams have
            // generation 0 by definition.
            entry.generation = 0;
            entry.kind = 'c';
            entry.streamNumber = second;
            entry.streamIndex = third;
        }
        return true;
    }
    return false;
}

} // namespace QNPdfLib
