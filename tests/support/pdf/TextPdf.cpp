/*
 * Builds PDF files as text, object by object, through PdfWriter. write() turns each UTF-8 line
 * into code points, gives each new code point the next character code and puts the codes as hex
 * strings into the page contents. The same table then goes to WriteFont, whose ToUnicode map leads
 * from the codes back to the text, so the contents have to be built before the font is written.
 * writeEndless() uses two fixed codes instead of a table. Both finish with WritePages, which adds
 * the page tree and the trailer, and then save.
 */
#include "tests/support/pdf/TextPdf.h"

#include <cstdio>
#include <map>
#include <stdexcept>

#include "tests/support/pdf/PdfWriter.h"

namespace {

// Object numbers are fixed in advance, so that an object can refer to another one that is written
// later. The trailer in WritePages names the root as a literal "1 0 R", so the catalog has to stay
// number 1.
constexpr int kCatalog = 1;
constexpr int kPages = 2;
constexpr int kFont = 3;
constexpr int kCidFont = 4;
constexpr int kToUnicode = 5;
// Page p (from 0) is object 6 + 2p and its content 7 + 2p: the third page is object 10, its
// content 11.
constexpr int kFirstPage = 6; // each page is followed by its content

// The code points of UTF-8 text (BMP only; anything else becomes U+FFFD).
std::vector<unsigned> CodePoints(const std::string& text)
{
    std::vector<unsigned> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length and the loop below adds six bits per following byte: C3
        // A9 has length 2, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 is 0xE9. Bytes are not validated,
        // so the text has to be well-formed UTF-8.
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        unsigned point = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : 0;
        // The size check keeps a sequence cut off at the end of the text from being read past its
        // end.
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        // A four-byte sequence is still skipped as a whole, so it gives one U+FFFD and not four.
        points.push_back(length == 4 ? 0xFFFD : point);
        i += static_cast<std::size_t>(length);
    }
    return points;
}

std::string Hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

std::string Stream(const std::string& data)
{
    // /Length counts the data alone; the line break before "endstream" is not part of it.
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The font objects, with a code for every character in `codes`.
void WriteFont(PdfWriter& pdf, const std::map<unsigned, unsigned>& codes)
{
    // Identity-H takes two bytes as one code, hence the four digits of Hex4. No font program is
    // embedded, so the ToUnicode map alone tells which character a code stands for.
    pdf.object(kFont, "<< /Type /Font /Subtype /Type0 /BaseFont /TestSans /Encoding /Identity-H /DescendantFonts [" +
                          std::to_string(kCidFont) + " 0 R] /ToUnicode " + std::to_string(kToUnicode) + " 0 R >>");
    pdf.object(kCidFont, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /TestSans /CIDSystemInfo << /Registry "
                         "(Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 >>");
    std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<unsigned, unsigned>> entries(codes.begin(), codes.end());
    // A CMap allows at most 100 entries in one bfchar block: 250 characters give blocks of 100,
    // 100 and 50. The table is keyed by code point, so each pair is written in reverse, code
    // first.
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        const std::size_t count = std::min<std::size_t>(100, entries.size() - i);
        cmap += std::to_string(count) + " beginbfchar\n";
        for (std::size_t k = i; k < i + count; ++k)
            cmap += "<" + Hex4(entries[k].second) + "> <" + Hex4(entries[k].first) + ">\n";
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
    pdf.object(kToUnicode, Stream(cmap));
}

// One content per page, or with `count` given, one content that every page draws.
void WritePages(PdfWriter& pdf, const std::vector<std::string>& contents, int count = 0)
{
    // Without a positive count there is one page per content. In shared mode only contents[0] is
    // used, so it has to exist.
    const bool sharedContent = count > 0;
    if (!sharedContent)
        count = static_cast<int>(contents.size());
    std::string kids;
    for (int page = 0; page < count; ++page)
        kids += std::to_string(kFirstPage + 2 * page) + " 0 R ";
    pdf.object(kCatalog, "<< /Type /Catalog /Pages " + std::to_string(kPages) + " 0 R >>");
    pdf.object(kPages, "<< /Type /Pages /Count " + std::to_string(count) + " /Kids [" + kids + "] >>");
    for (int page = 0; page < count; ++page) {
        // In shared mode every page points to object 7, which is written once, with the first
        // page.
        const int content = sharedContent ? kFirstPage + 1 : kFirstPage + 2 * page + 1;
        pdf.object(kFirstPage + 2 * page, "<< /Type /Page /Parent " + std::to_string(kPages) +
                                              " 0 R /MediaBox [0 0 595 842] /Contents " + std::to_string(content) +
                                              " 0 R /Resources << /Font << /F1 " + std::to_string(kFont) +
                                              " 0 R >> >> >>");
        if (!sharedContent || page == 0)
            pdf.object(kFirstPage + 2 * page + 1, Stream(contents[sharedContent ? 0 : static_cast<std::size_t>(page)]));
    }
    // /Size is the highest object number plus one: three pages end at object 11 and give 12.
    const int objects = kFirstPage + 2 * count;
    pdf.classicSection(0, objects, "<< /Size " + std::to_string(objects) + " /Root 1 0 R >>");
}

} // namespace

void TextPdf::write(const std::string& path, const std::vector<std::vector<std::string>>& pages)
{
    std::map<unsigned, unsigned> codes; // code point -> character code
    std::vector<std::string> contents;
    for (const auto& lines : pages) {
        if (lines.empty()) {
            // A filled rectangle with a margin of 50 points on each side of the 595 by 842 page,
            // and no text operator at all.
            contents.push_back("0.6 g 50 50 495 742 re f");
            continue;
        }
        // T* moves down by the 14 points set with TL. Nothing breaks pages: from 790 the 57th line
        // stands at 6, and later ones fall below the page edge.
        std::string content = "BT /F1 11 Tf 14 TL 50 790 Td\n";
        for (const std::string& line : lines) {
            std::string hex;
            for (const unsigned point : CodePoints(line)) {
                // emplace leaves an existing entry alone, so a repeated character keeps its first
                // code: "aba" becomes 000100020001. Codes start at 1.
                const auto code = codes.emplace(point, static_cast<unsigned>(codes.size() + 1)).first->second;
                hex += Hex4(code);
            }
            content += "<" + hex + "> Tj T*\n";
        }
        contents.push_back(content + "ET");
    }
    PdfWriter pdf("%PDF-1.7\n");
    WriteFont(pdf, codes);
    WritePages(pdf, contents);
    pdf.save(path);
}

void TextPdf::writeEndless(const std::string& path, int pages, int operations)
{
    std::string content = "BT /F1 11 Tf 50 790 Td\n";
    // Each operation shows "ab" by the two codes given to WriteFont below. It takes 14 bytes, so
    // 200,000 of them add 2.8 million bytes to the file once, however many pages draw them.
    for (int i = 0; i < operations; ++i)
        content += "<00010002> Tj\n";
    content += "ET";
    PdfWriter pdf("%PDF-1.7\n");
    WriteFont(pdf, {{'a', 1}, {'b', 2}});
    WritePages(pdf, {content}, pages);
    pdf.save(path);
}
