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
#include "QNPdfLib/PdfObjArray.h"
#include "QNPdfLib/PdfObjIndirectRef.h"
#include "QNPdfLib/PdfObjName.h"
#include "QNPdfLib/PdfObjNumeric.h"
#include "QNPdfLib/PdfObjString.h"

namespace QNPdfLib {

namespace {
constexpr std::uint32_t kSearchChunk = 65535;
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
// Rebuilding reads the file in pieces of this size, each reaching back far enough to see the
// "N G " before an "obj" that begins the piece.
constexpr std::uint32_t kScanPiece = 1u << 20;
constexpr std::uint32_t kScanReach = 48;
// Rebuilding reads at most this many trailers and cross-reference streams, the newest.
constexpr std::size_t kScanKeep = 16;

const char* const kOpen = "PdfFileOperator::open";
const char* const kGetAll = "PdfFileOperator::getAllXrefAndTrailer";
const char* const kGetOne = "PdfFileOperator::getOneXrefAndTrailer";
const char* const kGetIndirect = "PdfFileOperator::getIndirectObj";
const char* const kFilter = "PdfFileOperator::processStreamFilter";
const char* const kReadStream = "PdfFileOperator::readStreamData";

// A whole number from the file, or `fallback` when absent. NaN and values beyond what any
// file position could be become -1, which every caller refuses.
std::int64_t wholeNumber(const PdfObjPtr<PdfObjNumeric>& number, std::int64_t fallback)
{
    if (!number) {
        return fallback;
    }
    const double value = std::trunc(number->value());
    return (value >= -4294967296.0 && value <= 4294967296.0) ? static_cast<std::int64_t>(value) : -1;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads an unsigned decimal integer at `i` of `text`, moving `i` past it; -1 when there is none.
std::int64_t integerAt(const std::string& text, std::size_t& i)
{
    std::int64_t value = -1;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = (value < 0 ? 0 : value) * 10 + (text[i] - '0');
        if (value >= 0x100000000LL) {
            value = 0x100000000LL; // beyond any file: every caller refuses it
        }
    }
    return value;
}

std::size_t skipBlanks(const std::string& text, std::size_t i)
{
    while (i < text.size() && PdfInterpreter::isWhiteSpace(static_cast<std::uint8_t>(text[i]))) {
        ++i;
    }
    return i;
}

// Leading white space, then decimal digits, as strtol reads them; -1 when there are none.
std::int64_t leadingInteger(const std::string& text)
{
    std::size_t i = skipBlanks(text, 0);
    return integerAt(text, i);
}

// "first count" of a classic subsection header.
bool subsectionHeader(const std::string& line, std::int64_t& first, std::int64_t& count)
{
    std::size_t i = skipBlanks(line, 0);
    first = integerAt(line, i);
    const std::size_t afterFirst = i;
    i = skipBlanks(line, i);
    if (i == afterFirst) {
        return false;
    }
    count = integerAt(line, i);
    return first >= 0 && count >= 0;
}

// "offset generation n|f" of a classic table entry (the standard's fixed columns, or any
// spacing that some writers use).
bool tableEntry(const std::string& line, std::int64_t& offset, std::int64_t& generation, char& kind)
{
    std::size_t i = skipBlanks(line, 0);
    offset = integerAt(line, i);
    std::size_t at = skipBlanks(line, i);
    if (at == i) {
        return false;
    }
    generation = integerAt(line, at);
    i = skipBlanks(line, at);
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

// The "N G" before the "obj" at `obj` in `piece`: where N begins (-1 when the bytes before
// "obj" are no object header), N and G.
std::int64_t objectHeaderStart(const BinaryData& piece, std::uint32_t obj, std::uint32_t& number,
                               std::uint32_t& generation)
{
    std::uint32_t p = obj; // one past the next byte to look at
    const auto run = [&](bool (*predicate)(std::uint8_t), std::uint32_t most) {
        std::uint32_t n = 0;
        while (p > 0 && n < most && predicate(piece[p - 1])) {
            --p;
            ++n;
        }
        return n;
    };
    const auto digit = [](std::uint8_t c) { return c >= '0' && c <= '9'; };
    const auto value = [&](std::uint32_t from, std::uint32_t count) {
        std::uint64_t v = 0;
        for (std::uint32_t i = from; i < from + count; ++i) {
            v = v * 10 + (piece[i] - '0');
        }
        return v;
    };
    if (run(PdfInterpreter::isWhiteSpace, 16) == 0) {
        return -1;
    }
    const std::uint32_t generationDigits = run(digit, 10);
    const std::uint32_t generationStart = p;
    if (generationDigits == 0 || run(PdfInterpreter::isWhiteSpace, 16) == 0) {
        return -1;
    }
    const std::uint32_t numberDigits = run(digit, 10);
    if (numberDigits == 0 || (p > 0 && !PdfInterpreter::isDelimiter(piece[p - 1]))) {
        return -1;
    }
    const std::uint64_t n = value(p, numberDigits);
    const std::uint64_t g = value(generationStart, generationDigits);
    if (n > 0xFFFFFFFFULL || g > 0x7FFFFFFFULL) {
        return -1;
    }
    number = static_cast<std::uint32_t>(n);
    generation = static_cast<std::uint32_t>(g);
    return p;
}
} // namespace

PdfFileOperator::~PdfFileOperator()
{
    try {
        close();
    } catch (const Exception&) {
        // nothing left to release
    }
}

IDataProvider& PdfFileOperator::provider()
{
    if (!m_provider) {
        QNPDF_THROW("PdfFileOperator", "file is not open.");
    }
    return *m_provider;
}

void PdfFileOperator::open(const std::string& path, int providerType)
{
    close();
    resetTable();
    m_rebuilt = false;
    m_rebuildTried = false;
    m_startxref = 0;
    openDataProvider(providerType, path);
    getAllXrefAndTrailer();
}

void PdfFileOperator::resetTable()
{
    m_table.clear();
    m_trailer = {};
    m_catalog = {};
    m_objectStreams.clear();
    m_objectStreamOrder.clear();
}

void PdfFileOperator::openDataProvider(int providerType, const std::string& path)
{
    if (providerType == DataProviderFile) {
        auto file = std::make_unique<FileIO>();
        file->open(path, IFileIO::ReadWrite, false);
        m_provider = std::move(file);
    } else if (providerType == DataProviderMemoryMapFile) {
        auto map = std::make_unique<MemoryMapFileIO>();
        map->open(path);
        m_provider = std::move(map);
    } else {
        QNPDF_THROW(kOpen, StringFormat("invalid data provider:%d", providerType));
    }
    m_providerType = providerType;
}

void PdfFileOperator::close()
{
    if (m_providerType == 0) {
        return;
    }
    if (m_providerType != DataProviderFile && m_providerType != DataProviderMemoryMapFile) {
        QNPDF_THROW("PdfFileOperator::close", StringFormat("invalid data provider:%d", m_providerType));
    }
    m_provider.reset();
    m_providerType = 0;
    m_objectStreams.clear();
    m_objectStreamOrder.clear();
}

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
        const std::int64_t prev = wholeNumber(PdfObjPtr<PdfObjNumeric>(prevObj), 0);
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
        if (next.GetDataSize() == 0 || !isDigit(static_cast<char>(next[0]))) {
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
        const std::int64_t at = wholeNumber(stream, 0);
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
        QNPDF_THROW(kGetOne, "\"obj\" not found.");
    }
    // The section must begin here: an offset into some other object is a damaged file.
    std::uint32_t number = 0;
    std::uint32_t bodyStart = 0;
    if (!readObjectHeader(offset, number, bodyStart)) {
        QNPDF_THROW(kGetOne, "\"obj\" not found.");
    }
    const std::int64_t endobj =
        bodyStart < data.size() ? data.find(BinaryData("endobj"), bodyStart, -1, kSearchChunk) : -1;
    if (endobj < 0) {
        QNPDF_THROW(kGetOne, "\"endobj\" not found.");
    }
    const PdfObjPtr<PdfObj> parsed =
        PdfInterpreter::interpretPdfData(data.read(bodyStart, static_cast<std::uint32_t>(endobj)), bodyStart);
    if (!parsed || parsed->type() != PdfObj::Stream || !PdfObjPtr<PdfObjStream>(parsed)->dict()) {
        return {};
    }
    const PdfObjPtr<PdfObjStream> stream(parsed);
    const PdfObjPtr<PdfObjDictionary> dictionary = stream->dict();
    if (stream->dataEnd() > data.size()) {
        QNPDF_THROW(kGetOne, "/Length does not fit the file.");
    }
    const std::int64_t size =
        wholeNumber(PdfObjPtr<PdfObjNumeric>(getObjFromDict(dictionary, PdfKey::Size, PdfObj::Numeric, false)), 0);
    if (size < 0) {
        QNPDF_THROW(kGetOne, "invalid /Size value.");
    }

    // Subsections: every (first, count) pair of /Index, or objects 0 to Size - 1 without it.
    std::vector<std::pair<std::int64_t, std::int64_t>> subsections;
    if (const PdfObjPtr<PdfObjArray> index = dictionary->getObjArray(PdfKey::Index)) {
        for (std::uint32_t i = 0; i + 1 < index->count(); i += 2) {
            subsections.emplace_back(wholeNumber(index->getObjNumeric(i), -1),
                                     wholeNumber(index->getObjNumeric(i + 1), -1));
        }
    } else {
        subsections.emplace_back(0, size);
    }
    const PdfObjPtr<PdfObjArray> w =
        PdfObjPtr<PdfObjArray>(getObjFromDict(dictionary, PdfKey::W, PdfObj::Array, false));
    std::int64_t width[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
        width[i] = wholeNumber(w->getObjNumeric(i), -1);
    }
    const std::int64_t entrySize = width[0] + width[1] + width[2];
    std::uint64_t rows = 0;
    std::vector<XrefTable::Subsection> listed;
    for (const auto& [first, count] : subsections) {
        if (first < 0 || count < 0 || first + count > 0xFFFFFFFFLL) {
            QNPDF_THROW(kGetOne, "invalid /Index or /W value.");
        }
        rows += static_cast<std::uint64_t>(count);
        listed.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count)});
    }
    if (width[0] < 0 || width[1] < 0 || width[2] < 0 || width[0] > kMaxFieldWidth || width[1] > kMaxFieldWidth ||
        width[2] > kMaxFieldWidth) {
        QNPDF_THROW(kGetOne, "invalid /Index or /W value.");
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
        QNPDF_THROW(kGetOne, "cross-reference stream data too short for /Index and /W.");
    }
    m_table.addStream(std::move(entries),
                      {static_cast<std::uint32_t>(width[0]), static_cast<std::uint32_t>(width[1]),
                       static_cast<std::uint32_t>(width[2])},
                      std::move(listed));
    return dictionary;
}

bool PdfFileOperator::readObjectHeader(std::uint32_t offset, std::uint32_t& number, std::uint32_t& bodyStart)
{
    IDataProvider& data = provider();
    if (offset >= data.size()) {
        return false;
    }
    const std::uint32_t start = skipWhiteSpace(offset);
    const std::string head = data.read(start, static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                                  data.size(), static_cast<std::uint64_t>(start) + 64)))
                                 .GetDataByString();
    std::size_t i = 0;
    const std::int64_t found = integerAt(head, i);
    std::size_t at = skipBlanks(head, i);
    if (found < 0 || found > 0xFFFFFFFFLL || at == i) {
        return false;
    }
    i = at;
    if (integerAt(head, i) < 0) {
        return false;
    }
    at = skipBlanks(head, i);
    if (at == i || head.compare(at, 3, "obj") != 0) {
        return false;
    }
    number = static_cast<std::uint32_t>(found);
    bodyStart = start + static_cast<std::uint32_t>(at) + 3;
    return true;
}

bool PdfFileOperator::objectHeaderAt(std::uint32_t offset, std::uint32_t number)
{
    std::uint32_t found = 0;
    std::uint32_t bodyStart = 0;
    return readObjectHeader(offset, found, bodyStart) && found == number;
}

bool PdfFileOperator::rebuildTable()
{
    if (m_rebuildTried || !m_provider) {
        return false;
    }
    m_rebuildTried = true;
    IDataProvider& data = provider();
    const std::uint32_t size = data.size();
    XrefTable savedTable = std::move(m_table);
    const PdfObjPtr<PdfObjDictionary> savedTrailer = m_trailer;
    resetTable();
    const auto restore = [&] {
        m_table = std::move(savedTable);
        m_trailer = savedTrailer;
        return false;
    };
    std::vector<XrefEntry> found; // one per object header, in the order of the file

    std::deque<std::uint32_t> trailers; // keyword positions, the newest kept
    std::deque<std::uint32_t> xrefMarks; // positions of "/XRef", the newest kept
    const BinaryData obj("obj");
    const BinaryData trailerWord("trailer");
    const BinaryData xrefName("/XRef");
    try {
        for (std::uint64_t base = 0; base < size; base += kScanPiece) {
            const auto from = static_cast<std::uint32_t>(base > kScanReach ? base - kScanReach : 0);
            const auto to = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, base + kScanPiece + 8));
            const BinaryData piece = data.read(from, to);
            // Each piece reports only the hits that begin in its own part of the file.
            const auto mine = [&](std::int64_t hit) {
                const std::uint64_t at = from + static_cast<std::uint64_t>(hit);
                return at >= base && at < base + kScanPiece;
            };
            const auto each = [&](const BinaryData& word, auto action) {
                for (std::int64_t hit = piece.Find(word); hit >= 0;
                     hit = piece.Find(word, static_cast<std::uint32_t>(hit + 1))) {
                    const auto after = static_cast<std::uint32_t>(hit) + word.GetDataSize();
                    if (mine(hit) && (after >= piece.GetDataSize() || PdfInterpreter::isDelimiter(piece[after]))) {
                        action(static_cast<std::uint32_t>(hit));
                    }
                }
            };
            each(obj, [&](std::uint32_t hit) {
                std::uint32_t number = 0;
                std::uint32_t generation = 0;
                const std::int64_t start = objectHeaderStart(piece, hit, number, generation);
                if (start < 0 || number >= size) {
                    return;
                }
                XrefEntry entry;
                entry.offset = static_cast<std::int32_t>(from + static_cast<std::uint32_t>(start));
                entry.objNumber = static_cast<std::int32_t>(number);
                entry.generation = static_cast<std::int32_t>(generation);
                entry.kind = 'n';
                found.push_back(entry);
            });
            const auto keep = [](std::deque<std::uint32_t>& list, std::uint32_t at) {
                list.push_back(at);
                if (list.size() > kScanKeep) {
                    list.pop_front();
                }
            };
            each(trailerWord, [&](std::uint32_t hit) { keep(trailers, from + hit); });
            each(xrefName, [&](std::uint32_t hit) { keep(xrefMarks, from + hit); });
        }
    } catch (const Exception&) {
        return restore();
    }

    // The newest trailer that names a catalog; failing that, the newest cross-reference stream.
    PdfObjPtr<PdfObjDictionary> trailer;
    for (auto it = trailers.rbegin(); it != trailers.rend() && !trailer; ++it) {
        try {
            const PdfObjPtr<PdfObjDictionary> candidate = readTrailerAt(*it, false);
            if (candidate && candidate->existObj(PdfKey::Root)) {
                trailer = candidate;
            }
        } catch (const Exception&) {
            // the next older one
        }
    }
    // Objects kept in object streams are known only to cross-reference streams: they fill what
    // the scan did not find, the newest stream first. Each "/XRef" belongs to the object whose
    // header comes last before it.
    std::vector<std::uint32_t> streams;
    for (auto mark = xrefMarks.rbegin(); mark != xrefMarks.rend(); ++mark) {
        std::int64_t owner = -1;
        for (const XrefEntry& entry : found) {
            if (static_cast<std::uint32_t>(entry.offset) < *mark && entry.offset > owner) {
                owner = entry.offset;
            }
        }
        if (owner >= 0 && std::find(streams.begin(), streams.end(), owner) == streams.end()) {
            streams.push_back(static_cast<std::uint32_t>(owner));
        }
    }
    // Later in the file is newer: the last body found for a number wins.
    std::reverse(found.begin(), found.end());
    m_table.addEntries(std::move(found));
    for (std::uint32_t at : streams) {
        try {
            const PdfObjPtr<PdfObjDictionary> dictionary = readXrefStream(at);
            if (!trailer && dictionary && dictionary->existObj(PdfKey::Root)) {
                trailer = dictionary;
            }
        } catch (const Exception&) {
            // a damaged stream adds nothing
        }
    }
    if (!trailer) {
        return restore();
    }
    m_trailer = trailer;
    m_catalog = {};
    m_rebuilt = true;
    return true;
}

PdfObjPtr<PdfObjIndirect> PdfFileOperator::getIndirectObj(std::uint32_t number, std::uint32_t generation)
{
    IDataProvider& data = provider();
    if (number >= m_table.size()) {
        QNPDF_THROW(kGetIndirect, "invlaid object-number");
    }
    // An entry in use must point at the object's own header; when it does not, the table is
    // wrong and the objects are looked for in the file instead.
    const XrefEntry entry = m_table.entry(number);
    if (entry.kind == 'n' && !objectHeaderAt(static_cast<std::uint32_t>(entry.offset), number)) {
        if (rebuildTable()) {
            return getIndirectObj(number, generation);
        }
        QNPDF_THROW(kGetIndirect, "\"obj\" not found.");
    }
    // A free entry's offset -1 reads as a position past any file, which the search refuses.
    const auto offset = static_cast<std::uint32_t>(entry.offset);
    const std::int64_t obj = data.find(BinaryData("obj"), offset, -1, kSearchChunk);
    if (obj < 0) {
        QNPDF_THROW(kGetIndirect, "\"obj\" not found.");
    }
    const auto bodyStart = static_cast<std::uint32_t>(obj + 3);
    const std::int64_t endobj =
        bodyStart < data.size() ? data.find(BinaryData("endobj"), bodyStart, -1, kSearchChunk) : -1;
    if (endobj < 0) {
        QNPDF_THROW(kGetIndirect, "\"endobj\" not found.");
    }
    return makePdfObj<PdfObjIndirect>(static_cast<std::uint32_t>(obj), static_cast<std::uint32_t>(endobj + 6), number,
                                      generation);
}

PdfObjPtr<PdfObj> PdfFileOperator::interpretIndirect(const PdfObjPtr<PdfObjIndirect>& indirect)
{
    // The body lies between "obj" and "endobj".
    const std::uint32_t from = indirect->startOffset() + 3;
    const std::uint32_t to = indirect->endOffset() - 6;
    PdfObjPtr<PdfObj> object = PdfInterpreter::interpretPdfData(provider().read(from, std::max(from, to)), from);
    if (object) {
        object->setObjNumber(indirect->objNumber(), indirect->generation());
        if (object->type() == PdfObj::Stream) {
            if (const PdfObjPtr<PdfObjDictionary>& dictionary = PdfObjPtr<PdfObjStream>(object)->dict()) {
                dictionary->setObjNumber(indirect->objNumber(), indirect->generation());
            }
        }
    }
    return object;
}

PdfObjPtr<PdfObj> PdfFileOperator::resolveObject(std::uint32_t number, std::uint32_t generation)
{
    if (number >= m_table.size()) {
        QNPDF_THROW(kGetIndirect, "invlaid object-number");
    }
    const XrefEntry entry = m_table.entry(number);
    if (entry.kind == 'n' && static_cast<std::uint32_t>(entry.generation) == generation) {
        return interpretIndirect(getIndirectObj(number, generation));
    }
    if (entry.kind == 'c' && generation == 0) {
        PdfObjPtr<PdfObj> object = objectStream(entry.streamNumber).object(number, entry.streamIndex);
        if (object) {
            object->setObjNumber(number, 0);
        }
        return object;
    }
    return {}; // free, or another generation than the one in use: the null object
}

const ObjectStream& PdfFileOperator::objectStream(std::uint32_t number)
{
    if (const auto cached = m_objectStreams.find(number); cached != m_objectStreams.end()) {
        return *cached->second;
    }
    const char* const operation = "PdfFileOperator::objectStream";
    // An object stream lies in the file itself: one kept in another object stream is refused,
    // so that resolving never recurses.
    const XrefEntry entry = number < m_table.size() ? m_table.entry(number) : XrefEntry();
    if (entry.kind != 'n') {
        QNPDF_THROW(operation, StringFormat("object stream %u not found.", number));
    }
    const PdfObjPtr<PdfObj> object = resolveObject(number, static_cast<std::uint32_t>(entry.generation));
    const PdfObjPtr<PdfObjStream> stream =
        object && object->type() == PdfObj::Stream ? PdfObjPtr<PdfObjStream>(object) : PdfObjPtr<PdfObjStream>();
    const PdfObjPtr<PdfObjName> type =
        stream && stream->dict() ? stream->dict()->getObjName(PdfKey::Type) : PdfObjPtr<PdfObjName>();
    if (!type || type->name() != PdfKey::ObjStm) {
        QNPDF_THROW(operation, StringFormat("object %u is no object stream.", number));
    }
    // Objects without streams of their own compress well, but not without end: the decoded data
    // may reach eight times the file, from 8 MiB up to 256 MiB.
    const std::uint64_t budget = std::clamp<std::uint64_t>(8ULL * provider().size(), 8ULL << 20, 256ULL << 20);
    auto parsed = std::make_shared<const ObjectStream>(readStreamData(stream, static_cast<std::uint32_t>(budget)),
                                                       wholeNumber(stream->dict()->getObjNumeric(PdfKey::N), -1),
                                                       wholeNumber(stream->dict()->getObjNumeric(PdfKey::First), -1));
    if (m_objectStreamOrder.size() >= kObjectStreamCache) {
        m_objectStreams.erase(m_objectStreamOrder.front());
        m_objectStreamOrder.pop_front();
    }
    m_objectStreamOrder.push_back(number);
    return *m_objectStreams.emplace(number, std::move(parsed)).first->second;
}

BinaryData PdfFileOperator::readStreamData(const PdfObjPtr<PdfObjStream>& stream, std::uint32_t budget)
{
    IDataProvider& data = provider();
    if (!stream || !stream->dict()) {
        QNPDF_THROW(kReadStream, "stream without dictionary.");
    }
    if (stream->dataEnd() > data.size() || stream->dataStart() > stream->dataEnd()) {
        QNPDF_THROW(kReadStream, "stream data lie outside the file.");
    }
    BinaryData bytes = data.read(stream->dataStart(), stream->dataEnd());
    processStreamFilter(stream->dict(), bytes, budget);
    return bytes;
}

PdfObjPtr<PdfObj> PdfFileOperator::getObjFromDict(const PdfObjPtr<PdfObjDictionary>& dictionary, const std::string& key,
                                                  int expectedType, bool resolve)
{
    if (!dictionary || !dictionary->existObj(key)) {
        QNPDF_THROW("", "/" + key + " is not found.");
    }
    PdfObjPtr<PdfObj> value = dictionary->getObj(key);
    if (resolve && value && value->type() == PdfObj::IndirectRef) {
        const PdfObjPtr<PdfObjIndirectRef> reference(value);
        value = resolveObject(reference->refNumber(), reference->refGeneration());
        if (!value) {
            QNPDF_THROW("", "interpret value of /" + key + " failed.");
        }
    }
    if (expectedType != 0 && (!value || value->type() != expectedType)) {
        QNPDF_THROW("", StringFormat("invalid type:%d", value ? static_cast<int>(value->type()) : 0));
    }
    return value;
}

PdfObjPtr<PdfObjDictionary> PdfFileOperator::getCatalogDictionary()
{
    if (!m_catalog) {
        m_catalog = PdfObjPtr<PdfObjDictionary>(getObjFromDict(m_trailer, PdfKey::Root, PdfObj::Dictionary, true));
    }
    return m_catalog;
}

PdfObjPtr<PdfObjStream> PdfFileOperator::getXmpMetaDataStream()
{
    return PdfObjPtr<PdfObjStream>(getObjFromDict(getCatalogDictionary(), PdfKey::Metadata, PdfObj::Stream, true));
}

std::vector<std::string> PdfFileOperator::getFileID()
{
    const PdfObjPtr<PdfObjArray> id(getObjFromDict(m_trailer, PdfKey::ID, PdfObj::Array, false));
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < 2; ++i) {
        const PdfObjPtr<PdfObjString> part = id->getObjString(i);
        texts.push_back(part ? Base16Enc(part->value()) : std::string());
    }
    return texts;
}

std::pair<const std::uint8_t*, std::uint32_t> PdfFileOperator::getMemoryMapFileInfo()
{
    if (m_providerType != DataProviderMemoryMapFile) {
        QNPDF_THROW("PdfFileOperator::getMemoryMapFileInfo", "provider type must be DataProviderMemoryMapFile.");
    }
    auto& map = static_cast<MemoryMapFileIO&>(provider());
    return {map.data(), map.dataSize()};
}

void PdfFileOperator::processStreamFilter(const PdfObjPtr<PdfObjDictionary>& dictionary, BinaryData& data)
{
    const std::uint64_t budget = std::min<std::uint64_t>(100ULL * data.GetDataSize(), kDefaultStreamBudget);
    processStreamFilter(dictionary, data, static_cast<std::uint32_t>(budget));
}

void PdfFileOperator::processStreamFilter(const PdfObjPtr<PdfObjDictionary>& dictionary, BinaryData& data,
                                          std::uint32_t budget)
{
    const PdfObjPtr<PdfObj> filter = dictionary->getObj(PdfKey::Filter);
    if (!filter) {
        return;
    }
    std::vector<PdfObjPtr<PdfObj>> names;
    if (filter->type() == PdfObj::Name) {
        names.push_back(filter);
    } else if (filter->type() == PdfObj::Array) {
        const PdfObjPtr<PdfObjArray> list(filter);
        if (list->count() > kMaxFilters) {
            QNPDF_THROW(kFilter, "too many filters.");
        }
        for (std::uint32_t i = 0; i < list->count(); ++i) {
            names.push_back(list->getObj(i));
        }
    } else {
        QNPDF_THROW(kFilter, StringFormat("invalid /Filter value type: %d", static_cast<int>(filter->type())));
    }
    const PdfObjPtr<PdfObj> allParms = dictionary->getObj(PdfKey::DecodeParms);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!names[i] || names[i]->type() != PdfObj::Name) {
            QNPDF_THROW(kFilter, StringFormat("invalid /Filter value type: %d",
                                              names[i] ? static_cast<int>(names[i]->type()) : 0));
        }
        const std::string& name = PdfObjPtr<PdfObjName>(names[i])->name();
        if (name == PdfKey::FlateDecode) {
            // Every stage stays within the budget the caller set for what the stream is for,
            // so chained stages cannot multiply their expansion.
            data = Inflate(data, budget);
            // One dictionary of parameters, or (for a filter list) one per filter.
            PdfObjPtr<PdfObj> parms = allParms;
            if (parms && parms->type() == PdfObj::Array) {
                const PdfObjPtr<PdfObjArray> list(parms);
                parms = i < list->count() ? list->getObj(static_cast<std::uint32_t>(i)) : PdfObjPtr<PdfObj>();
            }
            if (parms && parms->type() == PdfObj::Dictionary) {
                const PdfObjPtr<PdfObjDictionary> decodeParms(parms);
                const std::int64_t predictor = wholeNumber(decodeParms->getObjNumeric(PdfKey::Predictor), 0);
                const std::int64_t columns = wholeNumber(decodeParms->getObjNumeric(PdfKey::Columns), 0);
                if (predictor > 0) {
                    if (columns < 0 || columns > 0xFFFFFFFELL) {
                        QNPDF_THROW(kFilter, "invalid /Columns value.");
                    }
                    processPredictor(static_cast<int>(std::min<std::int64_t>(predictor, 0x7FFFFFFF)),
                                     static_cast<std::uint32_t>(columns), data);
                }
            }
        } else if (name == PdfKey::ASCII85Decode) {
            data = ASCII85::Decode(data, budget); // counted before anything is allocated
        } else {
            QNPDF_THROW(kFilter, "unsupported filter: " + name);
        }
    }
}

void PdfFileOperator::processPredictor(int predictor, std::uint32_t columns, BinaryData& data)
{
    if (predictor != 12) {
        QNPDF_THROW("PdfFileOperator::processPredictor", StringFormat("unsupported predictor: %d", predictor));
    }
    data = PngPredictionUpDec(data, columns);
}

} // namespace QNPdfLib
