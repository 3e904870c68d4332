#pragma once
#include <functional>
#include <string>

// Writes the large PDFs the viewer's benchmarks read (plain C++, uncompressed text, A4 pages).
namespace GeneratedPdf {

// `pages` pages of `lines` lines of words; `lineText(page, line)` gives each line (printable
// ASCII without parentheses or backslashes). Throws std::runtime_error when it cannot write.
void writeText(const std::string& path, int pages, int lines, const std::function<std::string(int, int)>& lineText);

// `pages` pages, each filled by an RGB image `width` x `height` pixels made by `pixels(page)`
// (width * height * 3 bytes) and stored with the Flate filter by `deflate`.
void writeImages(const std::string& path, int pages, int width, int height,
                 const std::function<std::string(int)>& pixels,
                 const std::function<std::string(const std::string&)>& deflate);

} // namespace GeneratedPdf
