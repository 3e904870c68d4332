/*
 * Writes a PDF by hand, object after object, into one stream. Object numbers are fixed by
 * arithmetic on the page index, so the page tree, links and caller's entries can refer to objects
 * that come later in the file. While writing, the byte offset of each object is noted, and the
 * cross-reference table at the end is made from these offsets. An object number left without its
 * object would leave a wrong offset in that table.
 */
#include "tests/gui/support/SamplePdf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

// Object numbers: 1 catalog, 2 page tree, 3 font, 4 image (maybe unused), then per page the
// page and its content stream.
constexpr int kCatalog = 1;
constexpr int kPages = 2;
constexpr int kFont = 3;
constexpr int kImage = 4;
// Pages and their contents alternate: page 0 is object 5 with content 6, page 1 is 7 with 8.
int pageObject(int page)
{
    return 5 + 2 * page;
}
int contentObject(int page)
{
    return 6 + 2 * page;
}

// Parentheses delimit a PDF string and a backslash escapes in it, so these three get a backslash:
// "a(b)" becomes "a\(b\)".
std::string escapeText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::string pageContent(int page, int pages, const std::string& title, bool withImage, bool withText)
{
    static const double colours[][3] = {{0.36, 0.42, 0.75}, {0.80, 0.40, 0.30}, {0.30, 0.60, 0.45}, {0.55, 0.40, 0.70}};
    const double* c = colours[page % 4];
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer,
                  "q %.2f %.2f %.2f rg 48 96 499 650 re f Q\n"
                  "BT /F1 40 Tf 1 1 1 rg 80 660 Td (%s) Tj ET\n"
                  "BT /F1 120 Tf 1 1 1 rg 230 380 Td (%d) Tj ET\n"
                  "BT /F1 14 Tf 0 0 0 rg 260 60 Td (Page %d of %d) Tj ET\n",
                  c[0], c[1], c[2], escapeText(title).c_str(), page + 1, page + 1, pages);
    std::string content = buffer;
    // Cuts at the first text block. The panel's line before it has no "BT", so a title with these
    // letters does no harm, and the image is added after the cut.
    if (!withText)
        content = content.substr(0, content.find("BT"));
    if (withImage)
        content += "q 300 0 0 200 148 120 cm /Im1 Do Q\n";
    return content;
}

} // namespace

int SamplePdf::pageObjectNumber(int page)
{
    return pageObject(page);
}

int SamplePdf::firstFreeObject(int pages)
{
    // With 3 pages the last content stream is object 10, so the first free number is 11.
    return contentObject(pages - 1) + 1;
}

void SamplePdf::write(const std::string& path, const Options& options)
{
    if (options.pages < 1)
        throw std::runtime_error("a PDF needs a page");
    // Binary, so that no line end is translated and the offsets match the bytes in the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    // Object 0 counts too, so the first free number is also the number of objects before the extra
    // ones.
    const int objects = firstFreeObject(options.pages) + static_cast<int>(options.extraObjects.size());
    std::vector<std::uint64_t> offsets(objects, 0);
    // Must be called right before an object's body, as it notes the position where the object
    // starts.
    const auto begin = [&](int number) {
        offsets[number] = static_cast<std::uint64_t>(out.tellp());
        out << number << " 0 obj\n";
    };

    out << "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    begin(kCatalog);
    out << "<< /Type /Catalog /Pages " << kPages << " 0 R " << options.catalogEntries << " >>\nendobj\n";
    begin(kPages);
    out << "<< /Type /Pages /Count " << options.pages << " /Kids [";
    for (int page = 0; page < options.pages; ++page)
        out << ' ' << pageObject(page) << " 0 R";
    out << " ] >>\nendobj\n";
    begin(kFont);
    out << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n";

    const bool withImage = options.imageBytes > 0;
    // Object 4 is written even without an image, as null, so the page numbers do not shift and its
    // table entry stays valid.
    begin(kImage);
    if (withImage) {
        // A square-ish grey image of about the bytes asked for, written in large pieces.
        const auto side = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(options.imageBytes)));
        // The side is rounded down, so 1000 bytes asked for give 31x31, which is 961; the length
        // must be that of the actual pixels.
        const std::uint64_t length = side * side;
        out << "<< /Type /XObject /Subtype /Image /Width " << side << " /Height " << side
            << " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " << length << " >>\nstream\n";
        // One piece of 1 MiB is written again and again, so a huge image does not need its size in
        // memory.
        const std::vector<char> piece(1 << 20, static_cast<char>(0xB0));
        for (std::uint64_t left = length; left > 0;) {
            const std::uint64_t n = std::min<std::uint64_t>(left, piece.size());
            out.write(piece.data(), static_cast<std::streamsize>(n));
            left -= n;
        }
        out << "\nendstream\nendobj\n";
    } else {
        out << "null\nendobj\n";
    }

    for (int page = 0; page < options.pages; ++page) {
        const bool last = page == options.pages - 1;
        begin(pageObject(page));
        out << "<< /Type /Page /Parent " << kPages << " 0 R /MediaBox [0 0 595 842] /Contents " << contentObject(page)
            << " 0 R /Resources << /Font << /F1 " << kFont << " 0 R >>";
        if (withImage && last)
            out << " /XObject << /Im1 " << kImage << " 0 R >>";
        out << " >>";
        if (options.linkOnFirstPage && page == 0)
            out << " /Annots [ << /Type /Annot /Subtype /Link /Rect [0 0 595 842] /Border [0 0 0] /Dest [ "
                << pageObject(options.pages - 1) << " 0 R /Fit ] >> ]";
        out << " >>\nendobj\n";
        // The content is built before its object because the dictionary states its length first;
        // the line break before endstream is not counted.
        const std::string content =
            pageContent(page, options.pages, options.title, withImage && last, options.withText);
        begin(contentObject(page));
        out << "<< /Length " << content.size() << " >>\nstream\n" << content << "\nendstream\nendobj\n";
    }

    for (size_t i = 0; i < options.extraObjects.size(); ++i) {
        // The first extra object gets the number that firstFreeObject tells callers, so their
        // catalog entries can name it beforehand.
        begin(firstFreeObject(options.pages) + static_cast<int>(i));
        out << options.extraObjects[i] << "\nendobj\n";
    }

    const auto xref = static_cast<std::uint64_t>(out.tellp());
    out << "xref\n0 " << objects << "\n0000000000 65535 f \n";
    for (int number = 1; number < objects; ++number) {
        char entry[32];
        // Each entry must be exactly 20 bytes, with the space before the line break, because
        // readers find an entry by multiplying its number.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offsets[number]));
        out << entry;
    }
    out << "trailer\n<< /Size " << objects << " /Root " << kCatalog
        << " 0 R /ID [<0123456789abcdef0123456789abcdef> <0123456789abcdef0123456789abcdef>] >>\nstartxref\n"
        << xref << "\n%%EOF\n";
    // Flushing here brings out a late write error, such as a full disk, which the destructor would
    // swallow.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}
