/*
 * Finds an object packed inside an object stream by searching the file's streams one after
 * another. find walks the cross-reference table and passes each confirmed object stream to
 * fromStream, which unfilters the data, reads the number and offset pairs at its head and parses
 * the object at the matching offset. The first stream that yields the object ends the search.
 */
#include "ObjectStreamReader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "Exception.h"
#include "PdfInterpreter.h"
#include "PdfObjName.h"
#include "PdfObjNumeric.h"

using namespace QNPdfLib;

namespace {
// An object stream names its type near the start of its dictionary: only objects whose first
// bytes hold it are parsed.
constexpr std::size_t kDictionaryWindow = 1024;

// The whitespace-separated integers of an object stream's header.
std::vector<std::int64_t> headerNumbers(std::string_view header)
{
    std::vector<std::int64_t> numbers;
    // -1 means that no number is being read, which keeps a written 0 apart from a gap.
    std::int64_t value = -1;
    for (char c : header) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            // The limit stops the value long before it could overflow. One oversized number
            // empties the whole list, so the stream counts as not holding the object.
            if (value > 0xFFFFFFFFLL) {
                return {};
            }
        } else if (value >= 0) {
            numbers.push_back(value);
            value = -1;
        }
    }
    // A number that runs up to the end of the header has no separator after it to store it.
    if (value >= 0) {
        numbers.push_back(value);
    }
    return numbers;
}

PdfObjPtr<PdfObj> fromStream(PdfFileOperator& pdf, const PdfObjPtr<PdfObjStream>& stream, std::uint32_t number)
{
    const auto [image, size] = pdf.getMemoryMapFileInfo();
    // Both comparisons are needed before a pointer into the mapped file is formed from these
    // offsets.
    if (stream->dataEnd() > size || stream->dataStart() > stream->dataEnd()) {
        QNPDF_THROW("ObjectStreamReader", "object stream data lie outside the file.");
    }
    BinaryData data(image + stream->dataStart(), stream->dataLength());
    pdf.processStreamFilter(stream->dict(), data);
    const PdfObjPtr<PdfObjNumeric> first = stream->dict()->getObjNumeric("First");
    if (!first || first->value() < 0 || first->value() > data.GetDataSize()) {
        QNPDF_THROW("ObjectStreamReader", "invalid /First value.");
    }
    const auto headerEnd = static_cast<std::uint32_t>(first->value());
    const std::vector<std::int64_t> header =
        headerNumbers(std::string_view(reinterpret_cast<const char*>(data.GetData()), headerEnd));
    // With the header "12 0 15 40", object 15 starts 40 bytes after /First. An unpaired last
    // number is ignored.
    for (std::size_t i = 0; i + 1 < header.size(); i += 2) {
        if (header[i] != number) {
            continue;
        }
        const std::int64_t at = headerEnd + header[i + 1];
        if (at >= data.GetDataSize()) {
            QNPDF_THROW("ObjectStreamReader", "object offset lies outside the object stream.");
        }
        return PdfInterpreter::interpretPdfData(data.SubData(static_cast<std::uint32_t>(at)), 0);
    }
    return {};
}
} // namespace

PdfObjPtr<PdfObj> ObjectStreamReader::find(PdfFileOperator& pdf, std::uint32_t number)
{
    const auto [image, size] = pdf.getMemoryMapFileInfo();
    const std::string_view file(reinterpret_cast<const char*>(image), size);
    const std::vector<XrefEntry>& table = pdf.xrefTable();
    for (std::uint32_t candidate = 0; candidate < table.size(); ++candidate) {
        const XrefEntry& entry = table[candidate];
        if (entry.offset < 0 || static_cast<std::uint32_t>(entry.offset) >= size) {
            continue;
        }
        // This text search spares parsing most entries, but the window can reach into a following
        // object, so the parsed /Type is checked below.
        if (file.substr(static_cast<std::uint32_t>(entry.offset), kDictionaryWindow).find("/ObjStm") ==
            std::string_view::npos) {
            continue;
        }
        const PdfObjPtr<PdfObj> object = pdf.interpretIndirect(pdf.getIndirectObj(candidate, 0));
        if (!object || object->type() != PdfObj::Stream) {
            continue;
        }
        const PdfObjPtr<PdfObjStream> stream(object);
        const PdfObjPtr<PdfObjName> type = stream->dict() ? stream->dict()->getObjName("Type") : PdfObjPtr<PdfObjName>();
        if (!type || type->name() != "ObjStm") {
            continue;
        }
        if (PdfObjPtr<PdfObj> found = fromStream(pdf, stream, number)) {
            return found;
        }
    }
    return {};
}
