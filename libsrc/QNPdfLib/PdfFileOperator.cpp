/*
 * Opens a PDF file through a file or memory-map provider and turns object numbers into parsed
 * objects. open drops the earlier file's state, creates the provider and has the cross-reference
 * data read into m_table. getObjFromDict then follows references through resolveObject, which
 * parses either the bytes between "obj" and "endobj" or an entry of a cached object stream.
 * Catalog, metadata and file identifier are lookups that start at m_trailer. A wrong table entry
 * can trigger a rebuild in the middle of a lookup, so table, trailer and caches may change during
 * a call.
 */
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
const char* const kOpen = "PdfFileOperator::open";
const char* const kGetIndirect = "PdfFileOperator::getIndirectObj";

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
    // Turns use before open or after close into an Exception instead of a null dereference.
    if (!m_provider) {
        QNPDF_THROW("PdfFileOperator", "file is not open.");
    }
    return *m_provider;
}

void PdfFileOperator::open(const std::string& path, DataProviderType providerType)
{
    close();
    // close leaves the table, trailer and catalog in place, so they are emptied here; otherwise
    // the earlier file's entries would be kept over those of the new one.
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

void PdfFileOperator::openDataProvider(DataProviderType providerType, const std::string& path)
{
    if (providerType == DataProviderFile) {
        // m_provider and m_providerType are set only after the provider has opened, so a failure
        // here leaves the object closed.
        auto file = std::make_unique<FileIO>();
        file->open(path, IFileIO::ReadWrite, false);
        m_provider = std::move(file);
    } else if (providerType == DataProviderMemoryMapFile) {
        auto map = std::make_unique<MemoryMapFileIO>();
        map->open(path);
        m_provider = std::move(map);
    } else {
        QNPDF_THROW(kOpen, StringFormat("invalid data provider:%d", static_cast<int>(providerType)));
    }
    m_providerType = providerType;
}

void PdfFileOperator::close()
{
    if (!m_providerType) {
        return;
    }
    m_provider.reset();
    m_providerType.reset();
    m_objectStreams.clear();
    m_objectStreamOrder.clear();
}

PdfObjPtr<PdfObjIndirect> PdfFileOperator::getIndirectObj(std::uint32_t number, std::uint32_t generation)
{
    IDataProvider& data = provider();
    if (number >= m_table.size()) {
        QNPDF_THROW_AT(kGetIndirect, "invlaid object-number", (PdfLocation{number, {}}));
    }
    // An entry in use must point at the object's own header; when it does not, the table is
    // wrong and the objects are looked for in the file instead.
    const XrefEntry entry = m_table.entry(number);
    if (entry.kind == 'n' && !objectHeaderAt(static_cast<std::uint32_t>(entry.offset), number)) {
        // rebuildTable succeeds at most once per open file, so this call repeats at most once; a
        // second wrong entry ends in the exception below.
        if (rebuildTable()) {
            return getIndirectObj(number, generation);
        }
        QNPDF_THROW_AT(kGetIndirect, "\"obj\" not found.",
                       (PdfLocation{number, static_cast<std::uint64_t>(entry.offset)}));
    }
    // A free entry's offset -1 reads as a position past any file, which the search refuses.
    const auto offset = static_cast<std::uint32_t>(entry.offset);
    // The entry points at the N of "N G obj". For "7 0 obj" at 100, "obj" is found at 104 and the
    // body begins at 107; with "endobj" at 150 the indirect object spans 104 to 156.
    const std::int64_t obj = data.find(BinaryData("obj"), offset, -1, kSearchChunk);
    if (obj < 0) {
        QNPDF_THROW_AT(kGetIndirect, "\"obj\" not found.", (PdfLocation{number, offset}));
    }
    const auto bodyStart = static_cast<std::uint32_t>(obj + 3);
    const std::int64_t endobj =
        bodyStart < data.size() ? data.find(BinaryData("endobj"), bodyStart, -1, kSearchChunk) : -1;
    if (endobj < 0) {
        QNPDF_THROW_AT(kGetIndirect, "\"endobj\" not found.", (PdfLocation{number, bodyStart}));
    }
    return makePdfObj<PdfObjIndirect>(static_cast<std::uint32_t>(obj), static_cast<std::uint32_t>(endobj + 6), number,
                                      generation);
}

PdfObjPtr<PdfObj> PdfFileOperator::interpretIndirect(const PdfObjPtr<PdfObjIndirect>& indirect)
{
    // The body lies between "obj" and "endobj".
    const std::uint32_t from = indirect->startOffset() + 3;
    const std::uint32_t to = indirect->endOffset() - 6;
    // Offsets 104 and 156 give the range 107 to 150. The max turns an end before the start into an
    // empty read. `from` goes along as the base so that a stream's data offsets are file
    // positions, as readStreamData needs them.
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
    // With an entry of generation 0, a reference "7 1 R" matches neither case and gives the null
    // object, as PDF asks for references to objects that do not exist.
    if (entry.kind == 'n' && static_cast<std::uint32_t>(entry.generation) == generation) {
        return interpretIndirect(getIndirectObj(number, generation));
    }
    if (entry.kind == 'c' && generation == 0) {
        // The reference objectStream returns lasts only until a later load evicts that stream, so
        // it is used at once and not kept.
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
        QNPDF_THROW_AT(operation, StringFormat("object stream %u not found.", number), (PdfLocation{number, {}}));
    }
    const PdfObjPtr<PdfObj> object = resolveObject(number, static_cast<std::uint32_t>(entry.generation));
    const PdfObjPtr<PdfObjStream> stream =
        object && object->type() == PdfObj::Stream ? PdfObjPtr<PdfObjStream>(object) : PdfObjPtr<PdfObjStream>();
    const PdfObjPtr<PdfObjName> type =
        stream && stream->dict() ? stream->dict()->getObjName(PdfKey::Type) : PdfObjPtr<PdfObjName>();
    if (!type || type->name() != PdfKey::ObjStm) {
        QNPDF_THROW_AT(operation, StringFormat("object %u is no object stream.", number), (PdfLocation{number, {}}));
    }
    // Objects without streams of their own compress well, but not without end: the decoded data
    // may reach eight times the file, from 8 MiB up to 256 MiB.
    const std::uint64_t budget = std::clamp<std::uint64_t>(8ULL * provider().size(), 8ULL << 20, 256ULL << 20);
    auto parsed = std::make_shared<const ObjectStream>(
        readStreamData(stream, static_cast<std::uint32_t>(budget)),
        PdfNumberText::wholeNumber(stream->dict()->getObjNumeric(PdfKey::N), -1),
        PdfNumberText::wholeNumber(stream->dict()->getObjNumeric(PdfKey::First), -1));
    // Eviction waits until the new stream is parsed, so one that fails to decode does not push out
    // a cached one. It goes by load order, not by last use: with four kept, a fifth drops the
    // first loaded.
    if (m_objectStreamOrder.size() >= kObjectStreamCache) {
        m_objectStreams.erase(m_objectStreamOrder.front());
        m_objectStreamOrder.pop_front();
    }
    m_objectStreamOrder.push_back(number);
    return *m_objectStreams.emplace(number, std::move(parsed)).first->second;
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
    // Checked after resolving, so the type is that of the object found; without resolve, a
    // reference counts as the type IndirectRef. An expectedType of 0 accepts whatever is there.
    if (expectedType != 0 && (!value || value->type() != expectedType)) {
        QNPDF_THROW("", StringFormat("invalid type:%d", value ? static_cast<int>(value->type()) : 0));
    }
    return value;
}

PdfObjPtr<PdfObjDictionary> PdfFileOperator::getCatalogDictionary()
{
    // Assigned only on success, so a failed lookup is tried again; open and a table rebuild both
    // empty it.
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
    // resolve is false, so the array must stand in the trailer itself; a reference raises "invalid
    // type".
    const PdfObjPtr<PdfObjArray> id(getObjFromDict(m_trailer, PdfKey::ID, PdfObj::Array, false));
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < 2; ++i) {
        const PdfObjPtr<PdfObjString> part = id->getObjString(i);
        // A part that yields no string still takes its place as an empty text, so the result has
        // two elements whenever the array is found.
        texts.push_back(part ? Base16Enc(part->value()) : std::string());
    }
    return texts;
}

std::pair<const std::uint8_t*, std::uint32_t> PdfFileOperator::getMemoryMapFileInfo()
{
    // An empty type compares unequal too, so a closed file raises here. The check must come before
    // the static_cast, which does not test the provider's real type.
    if (m_providerType != DataProviderMemoryMapFile) {
        QNPDF_THROW("PdfFileOperator::getMemoryMapFileInfo", "provider type must be DataProviderMemoryMapFile.");
    }
    auto& map = static_cast<MemoryMapFileIO&>(provider());
    return {map.data(), map.dataSize()};
}

} // namespace QNPdfLib
