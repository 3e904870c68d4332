/*
 * Appends PDF text to one growing string and notes, by object number, each object's byte offset or
 * its place in an object stream. The cross-reference writers turn these notes into tables or
 * streams, so objects must be written before the section that lists them.
 */
#include "tests/support/pdf/PdfWriter.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "QNPdfLib/BinaryData.h"
#include "QNPdfLib/PdfCodec.h"

std::size_t PdfWriter::object(int number, const std::string& body)
{
    const std::size_t offset = m_bytes.size();
    // Writing a number again replaces its offset, so a later section points at the newer object.
    m_offsets[number] = offset;
    m_bytes += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    return offset;
}

std::size_t PdfWriter::raw(const std::string& text)
{
    const std::size_t offset = m_bytes.size();
    m_bytes += text;
    return offset;
}

std::size_t PdfWriter::classicSection(int first, int count, const std::string& trailer)
{
    return classicSections({{first, count}}, trailer);
}

std::size_t PdfWriter::classicSections(const std::vector<std::pair<int, int>>& subsections, const std::string& trailer)
{
    // Taken before the keyword is appended, because startxref must point at "xref" itself.
    const std::size_t offset = m_bytes.size();
    m_bytes += "xref\n";
    for (const auto& [first, count] : subsections) {
        m_bytes += std::to_string(first) + " " + std::to_string(count) + "\n";
        for (int n = first; n < first + count; ++n) {
            char line[32];
            const auto found = m_offsets.find(n);
            if (found != m_offsets.end()) {
                // Each entry must be exactly 20 bytes, which is why a space stands before the line
                // break. Offset 15 gives "0000000015 00000 n".
                std::snprintf(line, sizeof line, "%010zu 00000 n \n", found->second);
            } else {
                std::snprintf(line, sizeof line, "%010d 65535 f \n", 0);
            }
            m_bytes += line;
        }
    }
    m_bytes += "trailer\n" + trailer + "\nstartxref\n" + std::to_string(offset) + "\n%%EOF\n";
    return offset;
}

std::size_t PdfWriter::objectStream(int number, const std::vector<std::pair<int, std::string>>& objects)
{
    std::string header;
    std::string bodies;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The header pairs each number with its body's offset, counted from the first body.
        // Objects 7 and 8 with bodies "<<>>" and "42" give "7 0 8 5 ", so /First is 8.
        header += std::to_string(objects[i].first) + " " + std::to_string(bodies.size()) + " ";
        bodies += objects[i].second + "\n";
        m_compressed[objects[i].first] = {number, static_cast<int>(i)};
    }
    const std::string data = QNPdfLib::Deflate(QNPdfLib::BinaryData(header + bodies)).GetDataByString();
    // /First counts bytes of the inflated data, while /Length counts the compressed ones. The
    // stream is itself an ordinary object, so object() records its offset.
    return object(number, "<</Type/ObjStm/N " + std::to_string(objects.size()) + "/First " +
                              std::to_string(header.size()) + "/Filter/FlateDecode/Length " +
                              std::to_string(data.size()) + ">>stream\n" + data + "\nendstream");
}

std::size_t PdfWriter::xrefStream(int number, const std::vector<int>& types, const std::string& extraDict)
{
    const std::size_t offset = xrefStreamObject(number, types, extraDict);
    m_bytes += "startxref\n" + std::to_string(offset) + "\n%%EOF\n";
    return offset;
}

std::size_t PdfWriter::xrefStreamObject(int number, const std::vector<int>& types, const std::string& extraDict)
{
    const std::size_t offset = m_bytes.size();
    std::string rows;
    std::string previous(4, '\0');
    for (std::size_t n = 0; n < types.size(); ++n) {
        std::string row(4, '\0');
        const auto found = m_offsets.find(static_cast<int>(n));
        // The stream lists itself too, but its offset is not in m_offsets yet, so it is supplied
        // here. Objects that were not written get 0.
        const std::size_t at = n == static_cast<std::size_t>(number) ? offset
                               : found != m_offsets.end()            ? found->second
                                                                     : 0;
        row[0] = static_cast<char>(types[n]);
        // Field 2 is two bytes, high byte first, so offsets must not exceed 65535: 0x1234 is
        // stored as 12 34.
        row[1] = static_cast<char>(at >> 8);
        row[2] = static_cast<char>(at & 0xff);
        const auto compressed = m_compressed.find(static_cast<int>(n));
        // For a compressed object, field 2 is the number of its object stream and field 3 its
        // index there, which has one byte and so must not exceed 255.
        if (types[n] == 2 && compressed != m_compressed.end()) {
            row[1] = static_cast<char>(compressed->second.first >> 8);
            row[2] = static_cast<char>(compressed->second.first & 0xff);
            row[3] = static_cast<char>(compressed->second.second);
        }
        // The leading 2 marks the Up filter: each byte is stored as its difference, modulo 256,
        // from the one above, and the first row is compared with zeros. After 01 00 0F 00, the row
        // 01 00 40 00 is stored as 02 00 00 31 00.
        rows += '\x02';
        for (int i = 0; i < 4; ++i) {
            rows += static_cast<char>(static_cast<unsigned char>(row[i]) - static_cast<unsigned char>(previous[i]));
        }
        previous = row;
    }
    const std::string data = QNPdfLib::Deflate(QNPdfLib::BinaryData(rows)).GetDataByString();
    // Recorded by hand because this object is not written through object(); offsetOf() and later
    // sections can then find it.
    m_offsets[number] = offset;
    m_bytes += std::to_string(number) + " 0 obj\n<</Type/XRef/Size " + std::to_string(types.size()) +
               "/W[1 2 1]/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 4>>/Length " +
               std::to_string(data.size()) + extraDict + ">>stream\r\n" + data + "\r\nendstream\nendobj\n";
    return offset;
}

void PdfWriter::save(const std::string& path) const
{
    writeFile(path, m_bytes);
}
