#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/FileContents.h"

// Writes small PDF files for tests: objects, classic cross-reference sections and
// cross-reference streams, with the offsets of everything it wrote.
class PdfWriter {
public:
    explicit PdfWriter(std::string header = "%PDF-1.4\n") : m_bytes(std::move(header)) { }

    // "n 0 obj\n<body>\nendobj\n"; returns the object's offset.
    std::size_t object(int number, const std::string& body);
    std::size_t raw(const std::string& text);
    // A classic table of objects [first, first + count) (free when never written), then the
    // trailer dictionary, startxref and %%EOF. Returns the table's offset.
    std::size_t classicSection(int first, int count, const std::string& trailer);
    // The same with one subsection per (first, count) pair.
    std::size_t classicSections(const std::vector<std::pair<int, int>>& subsections, const std::string& trailer);
    // An object stream (number `number`, Flate-compressed) holding the given objects in order;
    // each is recorded as compressed, for the type-2 entries of xrefStream.
    std::size_t objectStream(int number, const std::vector<std::pair<int, std::string>>& objects);
    // A cross-reference stream object (number `number`) with W [1 2 1], compressed with
    // Flate and the Up predictor; `types` gives field 1 of each entry for objects 0.. (1 =
    // in use at the written offset, 2 = in the object stream that objectStream recorded,
    // anything else as given). Then startxref and %%EOF.
    std::size_t xrefStream(int number, const std::vector<int>& types, const std::string& extraDict);
    // The object alone, without startxref (the stream of a hybrid file's /XRefStm).
    std::size_t xrefStreamObject(int number, const std::vector<int>& types, const std::string& extraDict);

    const std::string& bytes() const { return m_bytes; }
    std::size_t offsetOf(int number) const { return m_offsets.at(number); }
    // Writes the bytes to the path.
    void save(const std::string& path) const;

private:
    std::string m_bytes;
    std::map<int, std::size_t> m_offsets;
    std::map<int, std::pair<int, int>> m_compressed; // object -> (object stream, index)
};
