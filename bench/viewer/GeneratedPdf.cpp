/*
 * Writes PDF files byte by byte without a PDF library: pages of text lines, or pages each filled
 * by one image. Both public functions drive a Writer, which appends numbered objects and notes
 * where each starts, so that finish() can build the cross-reference table. Object numbers come
 * from arithmetic on the page index, so the page loops and the arguments to pagesObject must
 * agree.
 */
#include "bench/viewer/GeneratedPdf.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

// Objects 1 (catalog) and 2 (pages) first, then what each page needs, numbered as written.
class Writer {
public:
    explicit Writer(const std::string& path) : m_out(path, std::ios::binary)
    {
        if (!m_out)
            throw std::runtime_error("cannot write " + path);
        m_out << "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    }
    void object(int number, const std::string& body)
    {
        // Objects may come in any order, but each number up to the highest must be written before
        // finish(), which lists them all as in use.
        if (m_offsets.size() <= size_t(number))
            m_offsets.resize(size_t(number) + 1, 0);
        m_offsets[size_t(number)] = static_cast<long>(m_out.tellp());
        m_out << number << " 0 obj\n" << body << "\nendobj\n";
    }
    void stream(int number, const std::string& dictionary, const std::string& data)
    {
        object(number,
               "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    }
    void finish()
    {
        const long xref = static_cast<long>(m_out.tellp());
        // Entry 0 is the head of the free list. Each entry must be exactly 20 bytes, hence the
        // space before the newline: object 1, at offset 15, gives "0000000015 00000 n ".
        m_out << "xref\n0 " << m_offsets.size() << "\n0000000000 65535 f \n";
        char line[24];
        for (size_t i = 1; i < m_offsets.size(); ++i) {
            std::snprintf(line, sizeof line, "%010ld 00000 n \n", m_offsets[i]);
            m_out << line;
        }
        m_out << "trailer\n<< /Size " << m_offsets.size() << " /Root 1 0 R >>\nstartxref\n" << xref << "\n%%EOF\n";
        // Stream errors persist, so this one check also catches earlier failed writes.
        if (!m_out.flush())
            throw std::runtime_error("cannot finish the PDF");
    }

private:
    std::ofstream m_out;
    std::vector<long> m_offsets{0};
};

std::string pagesObject(int pages, int firstPage, int objectsPerPage)
{
    std::string kids;
    // With 3 pages, first page 4 and step 2 this gives "4 0 R 6 0 R 8 0 R ".
    for (int page = 0; page < pages; ++page)
        kids += std::to_string(firstPage + page * objectsPerPage) + " 0 R ";
    return "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + kids + "] >>";
}

} // namespace

namespace GeneratedPdf {

void writeText(const std::string& path, int pages, int lines, const std::function<std::string(int, int)>& lineText)
{
    Writer pdf(path);
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    // Each page: its dictionary, then its content.
    for (int page = 0; page < pages; ++page) {
        // Objects 1 to 3 are shared; page 0 takes 4 and 5, page 1 takes 6 and 7.
        const int number = 4 + 2 * page;
        pdf.object(number, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R "
                           ">> >> /Contents " +
                               std::to_string(number + 1) + " 0 R >>");
        std::string content = "BT /F1 10 Tf 12 TL 50 800 Td\n";
        for (int line = 0; line < lines; ++line) {
            // The text is not escaped, so lineText must return no backslash or unbalanced
            // parenthesis. The ' operator moves down 12 points before drawing: the first line sits
            // at 788, the 60th at 80.
            content += '(';
            content += lineText(page, line);
            content += ") '\n";
        }
        pdf.stream(number + 1, "", content + "ET");
    }
    pdf.object(2, pagesObject(pages, 4, 2));
    pdf.finish();
}

// For each page, pixels must return width * height * 3 bytes of RGB, and deflate must return them
// as a zlib stream.
void writeImages(const std::string& path, int pages, int width, int height,
                 const std::function<std::string(int)>& pixels,
                 const std::function<std::string(const std::string&)>& deflate)
{
    Writer pdf(path);
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // Each page: its dictionary, its content, its image.
    for (int page = 0; page < pages; ++page) {
        const int number = 3 + 3 * page;
        pdf.object(number, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im0 " +
                               std::to_string(number + 2) + " 0 R >> >> /Contents " + std::to_string(number + 1) +
                               " 0 R >>");
        // An image occupies a unit square, so this matrix stretches it over the whole page
        // whatever its proportions.
        pdf.stream(number + 1, "", "q 595 0 0 842 0 0 cm /Im0 Do Q");
        pdf.stream(number + 2,
                   "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                       std::to_string(height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                   deflate(pixels(page)));
    }
    pdf.object(2, pagesObject(pages, 3, 3));
    pdf.finish();
}

} // namespace GeneratedPdf
