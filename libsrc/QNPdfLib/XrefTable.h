#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "QNPdfLib/BinaryData.h"
#include "QNPdfLib/XrefEntry.h"

namespace QNPdfLib {

// The cross-reference entries of a file by object number, as its sections list them: memory
// follows the entries present in the file, never a declared /Size or a high object number.
// Sections are added newest first; the first section that lists a number gives its entry. A
// classic table's entries are kept sorted; a cross-reference stream's rows stay in their
// decoded form and are read when asked for. One instance per file; not thread-safe.
class XrefTable final {
public:
    struct Subsection {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    // A classic table's entries, or those found by scanning the file. Where a number repeats
    // within them, the first one counts.
    void addEntries(std::vector<XrefEntry> entries);
    // A cross-reference stream: `rows` holds at least the rows of every subsection, each of
    // widths[0] + widths[1] + widths[2] bytes (each width at most 8).
    void addStream(BinaryData rows, const std::array<std::uint32_t, 3>& widths, std::vector<Subsection> subsections);
    void clear();

    // The entry of the newest section that lists the number; a free entry when none does.
    XrefEntry entry(std::uint32_t number) const;
    // One more than the highest object number a section lists; 0 when empty.
    std::uint32_t size() const { return m_size; }
    // Bytes of decoded cross-reference streams kept.
    std::uint64_t streamBytes() const { return m_streamBytes; }

private:
    struct Section {
        std::vector<XrefEntry> entries; // sorted by number, one per number
        BinaryData rows;
        std::array<std::uint32_t, 3> widths{};
        std::vector<Subsection> subsections;
        std::vector<std::uint64_t> firstRows; // row of each subsection's first entry
    };
    static bool find(const Section& section, std::uint32_t number, XrefEntry& entry);

    std::vector<Section> m_sections; // newest first
    std::uint32_t m_size = 0;
    std::uint64_t m_streamBytes = 0;
};

} // namespace QNPdfLib
