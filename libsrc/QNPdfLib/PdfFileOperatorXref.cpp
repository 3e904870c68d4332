#include "QNPdfLib/PdfFileOperator.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "QNPdfLib/ASCII85.h"
#include "QNPdfLib/Exception.h"
#include "QNPdfLib/FileIO.h"
#include "QNPdfLib/MemoryMapFileIO.h"
#include "QNPdfLib/PdfCodec.h"
#include "QNPdfLib/PdfInterpreter.h"
#include "QNPdfLib/PdfKeys.h"
#include "QNPdfLib/PdfNumberText.h"
#include "QNPdfLib/PdfObjArray.h"
#include "QNPdfLib/PdfObjIndirectRef.h"
#include "QNPdfLib/PdfObjName.h"
#include "QNPdfLib/PdfObjNumeric.h"
#include "QNPdfLib/PdfObjString.h"

namespace QNPdfLib {

namespace {
constexpr std::uint32_t kStartxrefWindow = 1024;
// Keyword and cross-reference lines are short: read them in small pieces.
constexpr std::uint32_t kLineChunk = 64;
// No keyword or table line is longer; the rest of a longer line is skipped, not kept.
constexpr std::uint32_t kMaxLine = 1024;
// A trailer dictionary is parsed from at most this many bytes.
constexpr std::uint32_t kMaxTrailer = 1u << 20;
// A field of a cross-reference stream entry wider than this is no file position anyone writes.
constexpr std::int64_t kMaxFieldWidth = 8;
constexpr std::uint64_t kXrefStreamSlack = 64 * 1024;
const char* const kGetAll = "PdfFileOperator::getAllXrefAndTrailer";
const char* const kGetOne = "PdfFileOperator::getOneXrefAndTrailer";

// Leading white space, then decimal digits, as strtol reads them; -1 when there are none.
std::int64_t leadingInteger(const std::string& text)
{
    std::size_t i = PdfNumberText::skipBlanks(text, 0);
    return PdfNumberText::integerAt(text, i);
}

// "first count" of a classic subsection header.
bool subsectionHeader(const std::string& line, std::int64_t& first, std::int64_t& count)
{
    std::size_t i = PdfNumberText::skipBlanks(line, 0);
    first = PdfNumberText::integerAt(line, i);
    const std::size_t afterFirst = i;
    i = PdfNumberText::skipBlanks(line, i);
    if (i == afterFirst) {
        return false;
    }
    count = PdfNumberText::integerAt(line, i);
    return first >= 0 && count >= 0;
}

// "offset generation n|f" of a classic table entry (the standard's fixed columns, or any
// spacing that some writers use).
bool tableEntry(const std::string& line, std::int64_t& offset, std::int64_t& generation, char& kind)
{
    std::size_t i = PdfNumberText::skipBlanks(line, 0);
    offset = PdfNumberText::integerAt(line, i);
    std::size_t at = PdfNumberText::skipBlanks(line, i);
    if (at == i) {
        return false;
    }
    generation = PdfNumberText::integerAt(line, at);
    i = PdfNumberText::skipBlanks(line, at);
    if (offset < 0 || generation < 0 || i == at || i >= line.size() || (line[i] != 'n' && line[i] != 'f')) {
        return false;
    }
    kind = line[i];
    return true;
}

bool startsWith(const BinaryData& data, const char* text)
{
    const std::size_t length = std::char_traits<char>::length(text);
    return data.GetDataSize() >= length && std::equal(text, text + length, data.GetData());
}
} // namespace

void PdfFileOperator::getAllXrefAndTrailer()
{
    try {
        readSections();
    } catch (const Exception&) {
        // A damaged file is read as qpdf and poppler read it: from the objects it holds. When
        // that finds nothing usable either, the reason the sections did not read stands.
        const std::exception_ptr reason = std::current_exception();
        if (!rebuildTable()) {
            resetTable();
            std::rethrow_exception(reason);
        }
    }
}

void PdfFileOperator::readSections()
{
    IDataProvider& data = provider();
    resetTable();
    const std::uint32_t size = data.size();
    const std::int64_t keyword =
        size == 0 ? -1
                  : data.rfind(BinaryData("startxref"), size > kStartxrefWindow ? size - kStartxrefWindow : 0, -1,
                               kSearchChunk);
    if (keyword < 0) {
        QNPDF_THROW(kGetAll, "\"startxref\" not found.");
    }
    data.setPosition(static_cast<std::uint32_t>(keyword));
    data.readLine(kLineChunk, kMaxLine);
    const std::int64_t offset = leadingInteger(data.readLine(kLineChunk, kMaxLine).GetDataByString());
    if (offset <= 0 || offset > 0xFFFFFFFFLL) {
        QNPDF_THROW(kGetAll, "get \"startxref\" value failed.");
    }
    m_startxref = static_cast<std::uint32_t>(offset);
    PdfObjPtr<PdfObjDictionary> section = getOneXrefAndTrailer(static_cast<std::uint32_t>(offset));
    if (!section) {
        QNPDF_THROW(kGetAll, "trailer not found.");
    }
    m_trailer = section;
    // Follow Prev to older sections; a chain that comes back to a section already read ends.
    std::set<std::int64_t> visited{offset};
    for (;;) {
        const PdfObjPtr<PdfObj> prevObj = section->getObj(PdfKey::Prev);
        if (!prevObj || prevObj->type() != PdfObj::Numeric) {
            break;
        }
        const std::int64_t prev = PdfNumberText::wholeNumber(PdfObjPtr<PdfObjNumeric>(prevObj), 0);
        if (prev == 0 || !visited.insert(prev).second) {
            break;
        }
        if (prev < 0 || prev >= size) {
            QNPDF_THROW(kGetAll, "invalid /Prev value.");
        }
        section = getOneXrefAndTrailer(static_cast<std::uint32_t>(prev));
        if (!section) {
            break;
        }
    }
}

std::uint32_t PdfFileOperator::skipWhiteSpace(std::uint32_t offset)
{
    // Comments count as white space; one may run on over several pieces.
    IDataProvider& data = provider();
    bool inComment = false;
    while (offset < data.size()) {
        const BinaryData piece = data.read(offset, static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                                       data.size(), static_cast<std::uint64_t>(offset) + kLineChunk)));
        std::uint32_t i = 0;
        for (; i < piece.GetDataSize(); ++i) {
            const std::uint8_t c = piece[i];
            if (c == '\r' || c == '\n') {
                inComment = false;
            } else if (c == '%') {
                inComment = true;
            } else if (!inComment && !PdfInterpreter::isWhiteSpace(c)) {
                break;
            }
        }
        offset += i;
        if (i < piece.GetDataSize() || piece.GetDataSize() == 0) {
            break;
        }
    }
    return offset;
}

PdfObjPtr<PdfObjDictionary> PdfFileOperator::getOneXrefAndTrailer(std::uint32_t offset)
{
    IDataProvider& data = provider();
    data.setPosition(offset); // an offset past the end raises here
    // Some writers miss the section by a few blanks; what follows them is the section.
    const std::uint32_t start = skipWhiteSpace(offset);
    const BinaryData keyword = data.read(start, start + 5);
    if (startsWith(keyword, "xref") && (keyword.GetDataSize() == 4 || PdfInterpreter::isWhiteSpace(keyword[4]))) {
        data.setPosition(start + 4);
        data.readLine(kLineChunk, kMaxLine); // the rest of the keyword's line
        return readXrefTable();
    }
    return readXrefStream(start);
}

std::uint64_t PdfFileOperator::xrefStreamBudget()
{
    const std::uint64_t all = std::clamp<std::uint64_t>(2ULL * provider().size(), 8ULL << 20, 256ULL << 20);
    return all > m_table.streamBytes() ? all - m_table.streamBytes() : 0;
}

PdfObjPtr<PdfObjDictionary> PdfFileOperator::readXrefTable()
{
    IDataProvider& data = provider();
    // Free entries count after the hybrid file's /XRefStm: they mark the objects that only the
    // stream lists. Entries are kept as they are read: as many as the lines present.
    std::vector<XrefEntry> inUse;
    std::vector<XrefEntry> freed;
    std::uint32_t trailerAt = 0;
    for (;;) {
        const std::uint32_t start = skipWhiteSpace(data.position());
        const BinaryData next = data.read(start, start + 7);
        if (startsWith(next, "trailer")) {
            trailerAt = start;
            break;
        }
        if (next.GetDataSize() == 0 || !PdfNumberText::isDigit(static_cast<char>(next[0]))) {
            QNPDF_THROW(kGetOne, "\"trailer\" not found.");
        }
        std::int64_t first = 0;
        std::int64_t count = 0;
        data.setPosition(start);
        if (!subsectionHeader(data.readLine(kLineChunk, kMaxLine).GetDataByString(), first, count)) {
            QNPDF_THROW(kGetOne, "invalid xref subsection header.");
        }
        if (first + count > 0xFFFFFFFFLL) {
            QNPDF_THROW(kGetOne, "invalid xref subsection header.");
        }
        for (std::int64_t j = 0; j < count; ++j) {
            std::int64_t offset = 0;
            std::int64_t generation = 0;
            char kind = 'f';
            if (!tableEntry(data.readLine(kLineChunk, kMaxLine).GetDataByString(), offset, generation, kind)) {
                QNPDF_THROW(kGetOne, "invalid xref entry.");
            }
            XrefEntry entry;
            entry.offset = static_cast<std::int32_t>(offset);
            entry.objNumber = static_cast<std::int32_t>(first + j);
            entry.generation = static_cast<std::int32_t>(generation);
            entry.kind = kind;
            (kind == 'n' ? inUse : freed).push_back(entry);
        }
    }
    m_table.addEntries(std::move(inUse));
    const PdfObjPtr<PdfObjDictionary> trailer = readTrailerAt(trailerAt, true);
    if (trailer) {
        const PdfObjPtr<PdfObjNumeric> stream = trailer->getObjNumeric(PdfKey::XRefStm);
        const std::int64_t at = PdfNumberText::wholeNumber(stream, 0);
        if (stream && (at <= 0 || at >= data.size())) {
            QNPDF_THROW(kGetOne, "invalid /XRefStm value.");
        }
        if (stream) {
            readXrefStream(static_cast<std::uint32_t>(at)); // its own trailer and Prev are not the file's
        }
    }
    m_table.addEntries(std::move(freed));
    return trailer;
}

PdfObjPtr<PdfObjDictionary> PdfFileOperator::readTrailerAt(std::uint32_t keyword, bool needStartxref)
{
    IDataProvider& data = provider();
    const std::uint32_t dictStart = keyword + 7;
    if (dictStart >= data.size()) {
        QNPDF_THROW(kGetOne, "\"startxref\" not found.");
    }
    const std::uint32_t limit = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(data.size(), static_cast<std::uint64_t>(dictStart) + kMaxTrailer));
    const std::int64_t startxref = data.find(BinaryData("startxref"), dictStart, limit, kSearchChunk);
    if (startxref < 0 && needStartxref) {
        QNPDF_THROW(kGetOne, "\"startxref\" not found.");
    }
    const std::uint32_t end = startxref < 0 ? limit : static_cast<std::uint32_t>(startxref);
    const PdfObjPtr<PdfObj> parsed = PdfInterpreter::interpretPdfData(data.read(dictStart, end), dictStart);
    if (!parsed || parsed->type() != PdfObj::Dictionary) {
        return {};
    }
    return PdfObjPtr<PdfObjDictionary>(parsed);
}

PdfObjPtr<PdfObjDictionary> PdfFileOperator::readXrefStream(std::uint32_t offset)
{
    IDataProvider& data = provider();
    if (offset >= data.size()) {
        QNPDF_THROW_AT(kGetOne, "\"obj\" not found.", (PdfLocation{{}, offset}));
    }
    // The section must begin here: an offset into some other object is a damaged file.
    std::uint32_t number = 0;
    std::uint32_t bodyStart = 0;
    if (!readObjectHeader(offset, number, bodyStart)) {
        QNPDF_THROW_AT(kGetOne, "\"obj\" not found.", (PdfLocation{{}, offset}));
    }
    const std::int64_t endobj =
        bodyStart < data.size() ? data.find(BinaryData("endobj"), bodyStart, -1, kSearchChunk) : -1;
    if (endobj < 0) {
        QNPDF_THROW_AT(kGetOne, "\"endobj\" not found.", (PdfLocation{number, bodyStart}));
    }
    const PdfObjPtr<PdfObj> parsed =
        PdfInterpreter::interpretPdfData(data.read(bodyStart, static_cast<std::uint32_t>(endobj)), bodyStart);
    if (!parsed || parsed->type() != PdfObj::Stream || !PdfObjPtr<PdfObjStream>(parsed)->dict()) {
        return {};
    }
    const PdfObjPtr<PdfObjStream> stream(parsed);
    const PdfObjPtr<PdfObjDictionary> dictionary = stream->dict();
    if (stream->dataEnd() > data.size()) {
        QNPDF_THROW_AT(kGetOne, "/Length does not fit the file.", (PdfLocation{number, stream->dataStart()}));
    }
    const std::int64_t size = PdfNumberText::wholeNumber(
        PdfObjPtr<PdfObjNumeric>(getObjFromDict(dictionary, PdfKey::Size, PdfObj::Numeric, false)), 0);
    if (size < 0) {
        QNPDF_THROW_AT(kGetOne, "invalid /Size value.", (PdfLocation{number, offset}));
    }

    // Subsections: every (first, count) pair of /Index, or objects 0 to Size - 1 without it.
    std::vector<std::pair<std::int64_t, std::int64_t>> subsections;
    if (const PdfObjPtr<PdfObjArray> index = dictionary->getObjArray(PdfKey::Index)) {
        for (std::uint32_t i = 0; i + 1 < index->count(); i += 2) {
            subsections.emplace_back(PdfNumberText::wholeNumber(index->getObjNumeric(i), -1),
                                     PdfNumberText::wholeNumber(index->getObjNumeric(i + 1), -1));
        }
    } else {
        subsections.emplace_back(0, size);
    }
    const PdfObjPtr<PdfObjArray> w =
        PdfObjPtr<PdfObjArray>(getObjFromDict(dictionary, PdfKey::W, PdfObj::Array, false));
    std::int64_t width[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
        width[i] = PdfNumberText::wholeNumber(w->getObjNumeric(i), -1);
    }
    const std::int64_t entrySize = width[0] + width[1] + width[2];
    std::uint64_t rows = 0;
    std::vector<XrefTable::Subsection> listed;
    for (const auto& [first, count] : subsections) {
        if (first < 0 || count < 0 || first + count > 0xFFFFFFFFLL) {
            QNPDF_THROW_AT(kGetOne, "invalid /Index or /W value.", (PdfLocation{number, offset}));
        }
        rows += static_cast<std::uint64_t>(count);
        listed.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count)});
    }
    if (width[0] < 0 || width[1] < 0 || width[2] < 0 || width[0] > kMaxFieldWidth || width[1] > kMaxFieldWidth ||
        width[2] > kMaxFieldWidth) {
        QNPDF_THROW_AT(kGetOne, "invalid /Index or /W value.", (PdfLocation{number, offset}));
    }

    // The entries need rows x entry size bytes, one more per row for a predictor: the data may
    // not inflate beyond that (and a little slack for writers that pad), nor beyond what the
    // file's cross-reference streams may keep. The rows are then read from the data when asked
    // for, so the table never costs more than the data that list its entries.
    BinaryData entries = data.read(stream->dataStart(), stream->dataEnd());
    const std::uint64_t needed = rows * static_cast<std::uint64_t>(entrySize + 1);
    const std::uint64_t budget =
        std::min<std::uint64_t>({needed + kXrefStreamSlack, xrefStreamBudget(), 0xFFFFFFFFULL});
    processStreamFilter(dictionary, entries, static_cast<std::uint32_t>(budget));
    if (entrySize > 0 && rows > entries.GetDataSize() / static_cast<std::uint64_t>(entrySize)) {
        QNPDF_THROW_AT(kGetOne, "cross-reference stream data too short for /Index and /W.",
                       (PdfLocation{number, offset}));
    }
    m_table.addStream(std::move(entries),
                      {static_cast<std::uint32_t>(width[0]), static_cast<std::uint32_t>(width[1]),
                       static_cast<std::uint32_t>(width[2])},
                      std::move(listed));
    return dictionary;
}

} // namespace QNPdfLib
