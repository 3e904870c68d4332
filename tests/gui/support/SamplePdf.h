#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes small, valid PDF files for tests, screenshots and benchmarks: A4 pages, each a
// coloured panel with its number in large type. Plain C++ (no Qt), so benchmarks that do
// not link the test support can compile it in.
class SamplePdf final {
public:
    struct Options {
        int pages = 3;
        std::string title = "Sample";
        // A link covering the whole of the first page that goes to the last page.
        bool linkOnFirstPage = false;
        // Bytes of an uncompressed grey image drawn on the last page (0: none); it makes a
        // large file whose other pages are quick to show.
        std::uint64_t imageBytes = 0;
        // Without any text: the pages are the coloured panels only, as in a scanned book.
        bool withText = true;
        // Added to the catalog's dictionary (e.g. "/Outlines 40 0 R"), and further objects
        // numbered from firstFreeObject(pages) on: what a file may hold beyond its pages.
        std::string catalogEntries{};
        std::vector<std::string> extraObjects{};
    };

    // Writes the file; throws std::runtime_error when it cannot.
    static void write(const std::string& path, const Options& options);
    // The object number of the page (counted from 0), and the first number after the pages'.
    static int pageObjectNumber(int page);
    static int firstFreeObject(int pages);
};
