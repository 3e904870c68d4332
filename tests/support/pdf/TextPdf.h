#pragma once
#include <string>
#include <vector>

// PDFs of real text for the full-text tests: any Unicode text of the Basic Multilingual Plane
// (English, accented, Japanese), shown with a font whose ToUnicode map lets a reader take the
// text out again as it was written.
class TextPdf final {
public:
    // Page i shows the lines pages[i]; a page without lines is a grey panel, as a scanned page
    // without text. Throws std::runtime_error when the file cannot be written.
    static void write(const std::string& path, const std::vector<std::vector<std::string>>& pages);
    // `pages` pages that all draw one content of `operations` text-showing operations: a file of
    // a few megabytes that takes any reader far longer than a sane time limit.
    static void writeEndless(const std::string& path, int pages, int operations);
};
