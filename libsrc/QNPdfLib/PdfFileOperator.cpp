#include "PdfFileOperator.h"

#include <algorithm>
#include <cmath>

#include "ASCII85.h"
#include "Exception.h"
#include "FileIO.h"
#include "MemoryMapFileIO.h"
#include "PdfCodec.h"
#include "PdfInterpreter.h"
#include "PdfKeys.h"
#include "PdfObjArray.h"
#include "PdfObjIndirectRef.h"
#include "PdfObjName.h"
#include "PdfObjNumeric.h"
#include "PdfObjString.h"

namespace QNPdfLib {

namespace {
constexpr std::uint32_t kSearchChunk = 65535;
constexpr std::uint32_t kStartxrefWindow = 1024;
// Keyword and cross-reference lines are short: read them in small pieces.
constexpr std::uint32_t kLineChunk = 64;
// No keyword or table line is longer; the rest of a longer line is skipped, not kept.
constexpr std::uint32_t kMaxLine = 1024;

const char* const kOpen = "PdfFileOperator::open";
const char* const kGetAll = "PdfFileOperator::getAllXrefAndTrailer";
const char* const kGetOne = "PdfFileOperator::getOneXrefAndTrailer";
const char* const kGetIndirect = "PdfFileOperator::getIndirectObj";
const char* const kFilter = "PdfFileOperator::processStreamFilter";
// A field of a cross-reference stream entry wider than this is no file position anyone writes.
constexpr std::int64_t kMaxFieldWidth = 8;
constexpr std::uint64_t kXrefStreamSlack = 64 * 1024;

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

// Leading white space, then decimal digits, as strtol reads them; -1 when there are none.
std::int64_t leadingInteger(const std::string& text)
{
    std::size_t i = text.find_first_not_of(" \t\r\n\f");
    if (i == std::string::npos) {
        return -1;
    }
    std::int64_t value = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 0x100000000LL; ++i) {
        value = value * 10 + (text[i] - '0');
        any = true;
    }
    return any ? value : -1;
}

std::int64_t fieldInteger(const std::string& line, std::size_t from, std::size_t count)
{
    return from < line.size() ? leadingInteger(line.substr(from, count)) : -1;
}

std::uint32_t bigEndianField(const std::uint8_t* bytes, std::uint32_t width)
{
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < width; ++i) {
        value = (value << 8) | bytes[i]; // only the last four bytes survive the shifts
    }
    return value;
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
    m_xref.clear();
    m_filled.clear();
    m_trailer = {};
    m_catalog = {};
    openDataProvider(providerType, path);
    getAllXrefAndTrailer();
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
}

void PdfFileOperator::getAllXrefAndTrailer()
{
    IDataProvider& data = provider();
    m_xref.clear();
    m_filled.clear();
    const std::uint32_t size = data.size();
    const std::int64_t keyword =
        size == 0 ? -1 : data.rfind(BinaryData("startxref"), size > kStartxrefWindow ? size - kStartxrefWindow : 0, -1,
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
    PdfObjPtr<PdfObjDictionary> section = getOneXrefAndTrailer(static_cast<std::uint32_t>(offset));
    if (!section) {
        QNPDF_THROW(kGetAll, "trailer not found.");
    }
    m_trailer = section;
    m_startxref = static_cast<std::uint32_t>(offset);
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

PdfObjPtr<PdfObjDictionary> PdfFileOperator::getOneXrefAndTrailer(std::uint32_t offset)
{
    IDataProvider& data = provider();
    data.setPosition(offset);
    const BinaryData line = data.readLine(kLineChunk, kMaxLine);
    if (line.GetDataSize() >= 4 && std::equal(line.GetData(), line.GetData() + 4, "xref")) {
        return readXrefTable(offset);
    }
    return readXrefStream(offset);
}

void PdfFileOperator::growTable(std::uint64_t size, const char* operation)
{
    // Every object takes bytes of the file: a table larger than the file is a damaged file,
    // and growing it would only exhaust memory.
    if (size > static_cast<std::uint64_t>(provider().size()) + 1) {
        QNPDF_THROW(operation, "cross-reference size does not fit the file.");
    }
    if (size > m_xref.size()) {
        m_xref.resize(static_cast<std::size_t>(size));
        m_filled.resize(static_cast<std::size_t>(size), false);
    }
}

void PdfFileOperator::setEntry(std::uint32_t number, const XrefEntry& entry)
{
    // Sections are read newest first: an entry once set stays.
    if (number < m_xref.size() && !m_filled[number]) {
        m_xref[number] = entry;
        m_filled[number] = true;
    }
}

PdfObjPtr<PdfObjDictionary> PdfFileOperator::readXrefTable(std::uint32_t /*offset*/)
{
    IDataProvider& data = provider();
    const std::string header = data.readLine(kLineChunk, kMaxLine).GetDataByString();
    const std::int64_t first = leadingInteger(header);
    const std::size_t space = header.find(' ');
    const std::int64_t count = space == std::string::npos ? -1 : leadingInteger(header.substr(space + 1));
    if (first < 0 || count < 0) {
        QNPDF_THROW(kGetOne, "invalid xref subsection header.");
    }
    growTable(static_cast<std::uint64_t>(first + count), kGetOne);
    // A count beyond the lines the file still holds ends with the file.
    for (std::int64_t j = 0; j < count && data.position() < data.size(); ++j) {
        const std::string entry = data.readLine(kLineChunk, kMaxLine).GetDataByString();
        XrefEntry xref;
        xref.offset = static_cast<std::int32_t>(fieldInteger(entry, 0, 10));
        xref.objNumber = static_cast<std::int32_t>(first + j);
        xref.generation = static_cast<std::int32_t>(fieldInteger(entry, 11, 5));
        xref.kind = entry.size() > 17 ? entry[17] : 'f';
        setEntry(static_cast<std::uint32_t>(first + j), xref);
    }
    const std::uint32_t here = data.position();
    const std::int64_t trailer = here < data.size() ? data.find(BinaryData("trailer"), here, -1, kSearchChunk) : -1;
    if (trailer < 0) {
        QNPDF_THROW(kGetOne, "\"trailer\" not found.");
    }
    const auto dictStart = static_cast<std::uint32_t>(trailer + 7);
    const std::int64_t startxref =
        dictStart < data.size() ? data.find(BinaryData("startxref"), dictStart, -1, kSearchChunk) : -1;
    if (startxref < 0) {
        QNPDF_THROW(kGetOne, "\"startxref\" not found.");
    }
    const PdfObjPtr<PdfObj> parsed =
        PdfInterpreter::interpretPdfData(data.read(dictStart, static_cast<std::uint32_t>(startxref)), dictStart);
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
    const std::int64_t obj = data.find(BinaryData("obj"), offset, -1, kSearchChunk);
    if (obj < 0) {
        QNPDF_THROW(kGetOne, "\"obj\" not found.");
    }
    const auto bodyStart = static_cast<std::uint32_t>(obj + 3);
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
    const std::int64_t size = wholeNumber(
        PdfObjPtr<PdfObjNumeric>(getObjFromDict(dictionary, PdfKey::Size, PdfObj::Numeric, false)), 0);
    if (size < 0) {
        QNPDF_THROW(kGetOne, "invalid /Size value.");
    }
    growTable(static_cast<std::uint64_t>(size), kGetOne);

    std::int64_t first = 0;
    std::int64_t count = size;
    if (const PdfObjPtr<PdfObjArray> index = dictionary->getObjArray(PdfKey::Index)) {
        first = wholeNumber(index->getObjNumeric(0), -1);
        count = wholeNumber(index->getObjNumeric(1), -1);
    }
    const PdfObjPtr<PdfObjArray> w =
        PdfObjPtr<PdfObjArray>(getObjFromDict(dictionary, PdfKey::W, PdfObj::Array, false));
    std::int64_t width[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
        width[i] = wholeNumber(w->getObjNumeric(i), -1);
    }
    const std::int64_t entrySize = width[0] + width[1] + width[2];
    if (first < 0 || count < 0 || width[0] < 0 || width[1] < 0 || width[2] < 0 || width[0] > kMaxFieldWidth ||
        width[1] > kMaxFieldWidth || width[2] > kMaxFieldWidth) {
        QNPDF_THROW(kGetOne, "invalid /Index or /W value.");
    }
    growTable(static_cast<std::uint64_t>(first + count), kGetOne);

    // The entries need count x entry size bytes, one more per row for a predictor: the data may
    // not inflate beyond that (and a little slack for writers that pad).
    BinaryData entries = data.read(stream->dataStart(), stream->dataEnd());
    const std::uint64_t needed = static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(entrySize + 1);
    processStreamFilter(dictionary, entries,
                        static_cast<std::uint32_t>(std::min<std::uint64_t>(needed + kXrefStreamSlack, 0xFFFFFFFFULL)));
    if (entrySize > 0 && count > entries.GetDataSize() / entrySize) {
        QNPDF_THROW(kGetOne, "cross-reference stream data too short for /Index and /W.");
    }

    for (std::int64_t j = 0; j < count; ++j) {
        const std::uint8_t* field = entries.GetData() + j * entrySize;
        const std::uint32_t type = bigEndianField(field, static_cast<std::uint32_t>(width[0]));
        const std::uint32_t second = bigEndianField(field + width[0], static_cast<std::uint32_t>(width[1]));
        const std::uint32_t third = bigEndianField(field + width[0] + width[1], static_cast<std::uint32_t>(width[2]));
        XrefEntry entry;
        entry.objNumber = static_cast<std::int32_t>(first + j);
        if (width[0] > 0 && type == 1) {
            entry.offset = static_cast<std::int32_t>(second);
            entry.generation = static_cast<std::int32_t>(third);
            entry.kind = 'n';
        }
        setEntry(static_cast<std::uint32_t>(first + j), entry);
    }
    return dictionary;
}

PdfObjPtr<PdfObjIndirect> PdfFileOperator::getIndirectObj(std::uint32_t number, std::uint32_t generation)
{
    IDataProvider& data = provider();
    if (number >= m_xref.size()) {
        QNPDF_THROW(kGetIndirect, "invlaid object-number");
    }
    // A free entry's offset -1 reads as a position past any file, which the search refuses.
    const auto offset = static_cast<std::uint32_t>(m_xref[number].offset);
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

PdfObjPtr<PdfObj> PdfFileOperator::getObjFromDict(const PdfObjPtr<PdfObjDictionary>& dictionary, const std::string& key,
                                                  int expectedType, bool resolve)
{
    if (!dictionary || !dictionary->existObj(key)) {
        QNPDF_THROW("", "/" + key + " is not found.");
    }
    PdfObjPtr<PdfObj> value = dictionary->getObj(key);
    if (resolve && value && value->type() == PdfObj::IndirectRef) {
        const PdfObjPtr<PdfObjIndirectRef> reference(value);
        value = interpretIndirect(getIndirectObj(reference->refNumber(), reference->refGeneration()));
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
            data = ASCII85::Decode(data);
            if (data.GetDataSize() > budget) {
                QNPDF_THROW(kFilter, "decoded data exceed their budget.");
            }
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
