#pragma once
#include <QString>
#include <cstdint>
#include <vector>

namespace QNPdfLib {
class PdfFileOperator;
}

// A document's outline (its table of contents), read with the PDF library: each entry's title
// and the page (counted from 0) it goes to. Outlines come from outside: reading is bounded by
// entries, depth, pages and name-tree nodes, an entry met a second time (a loop) is skipped, and
// a fault ends the reading with what was read so far. Any thread; one reader per file.
class DocumentOutline final {
public:
    struct Entry {
        QString title;
        int page = -1; // -1: the entry goes nowhere in this document
        int parent = -1; // index of the parent entry; -1 at the top
        int depth = 0;
    };

    // Reads the outline of the open file. Never raises.
    static DocumentOutline read(QNPdfLib::PdfFileOperator& file);
    // Reads the file at the path; an empty outline when it is no PDF the library reads.
    static DocumentOutline readFile(const QString& path);

    // In reading order (depth first): a parent before its children.
    const std::vector<Entry>& entries() const { return m_entries; }
    // Whether entries were left out on reaching a bound.
    bool isTruncated() const { return m_truncated; }

    static constexpr int kMaxEntries = 5000;
    static constexpr int kMaxDepth = 24;
    static constexpr int kMaxTitleLength = 300;
    // Page-tree nodes and name-tree nodes visited to find the pages the entries go to.
    static constexpr int kMaxTreeNodes = 200000;

private:
    std::vector<Entry> m_entries;
    bool m_truncated = false;
};
