#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "QNPdfLib/BinaryData.h"
#include "QNPdfLib/IDataProvider.h"
#include "QNPdfLib/ObjectStream.h"
#include "QNPdfLib/PdfObjDictionary.h"
#include "QNPdfLib/PdfObjIndirect.h"
#include "QNPdfLib/PdfObjPtr.h"
#include "QNPdfLib/PdfObjStream.h"
#include "QNPdfLib/XrefEntry.h"
#include "QNPdfLib/XrefTable.h"

namespace QNPdfLib {

// Reads a PDF file's cross-reference data and trailer and answers what the application asks
// of a content file: its file identifier, its XMP metadata stream, its in-memory image. Only
// the objects asked for are read. Every cross-reference form is read: classic tables with any
// number of subsections, cross-reference streams with any /Index, hybrid files, /Prev chains
// mixing both (the newest entry wins), objects kept in object streams. When the data do not
// read as written, the table is rebuilt by scanning the file for its objects.
// Budgets for hostile input: decoded stream data are bounded by what each stream is for, at
// most kMaxFilters filters, object streams cached up to kObjectStreamCache at a time; the table
// holds what the sections list (a declared /Size sizes nothing) and the decoded cross-reference
// streams it keeps stay within twice the file (at least 8 MiB, at most 256 MiB).
// One instance per thread; every failure raises Exception.
// Its work is split by concern: PdfFileOperator.cpp (the file and its objects),
// PdfFileOperatorXref.cpp (the cross-reference sections), PdfFileOperatorRebuild.cpp (the table
// rebuilt from a scan) and PdfFileOperatorStreams.cpp (stream data and their filters).
class PdfFileOperator {
public:
    // Decoded data of a stream whose purpose sets no budget of its own: 100 times the encoded
    // size, never more than this.
    static constexpr std::uint32_t kDefaultStreamBudget = 64u << 20;
    // Decoded data of an XMP metadata packet.
    static constexpr std::uint32_t kMetadataBudget = 4u << 20;
    // A /Filter list longer than this is refused.
    static constexpr std::uint32_t kMaxFilters = 8;
    // Decoded object streams kept for further objects.
    static constexpr std::size_t kObjectStreamCache = 4;

    PdfFileOperator() = default;
    virtual ~PdfFileOperator();
    PdfFileOperator(const PdfFileOperator&) = delete;
    PdfFileOperator& operator=(const PdfFileOperator&) = delete;

    // Opens the file and reads every cross-reference section, newest first; rebuilds the table
    // when they do not read. Raises when neither gives a trailer.
    void open(const std::string& path, DataProviderType providerType);
    // Nothing when already closed.
    void close();
    bool isOpen() const { return m_providerType.has_value(); }

    // The body of indirect object `number` as found in the file (an object whose entry places
    // it elsewhere than where its offset points makes the table be rebuilt once).
    PdfObjPtr<PdfObjIndirect> getIndirectObj(std::uint32_t number, std::uint32_t generation);
    // The object an indirect object's body holds, carrying its number and generation.
    PdfObjPtr<PdfObj> interpretIndirect(const PdfObjPtr<PdfObjIndirect>& indirect);
    // The object a reference names, from its body in the file or from its object stream. Empty
    // (the null object) for a free entry or a generation other than the entry's. A number
    // beyond the table raises "invlaid object-number".
    PdfObjPtr<PdfObj> resolveObject(std::uint32_t number, std::uint32_t generation);
    // The value under key; with resolve a reference is replaced by its object; a non-zero
    // expectedType must match. A missing key raises "/<key> is not found.".
    PdfObjPtr<PdfObj> getObjFromDict(const PdfObjPtr<PdfObjDictionary>& dictionary, const std::string& key,
                                     int expectedType, bool resolve);

    // The trailer's Root, resolved (kept after the first call).
    PdfObjPtr<PdfObjDictionary> getCatalogDictionary();
    // The catalog's Metadata stream; its start offset is the position of the word "stream".
    PdfObjPtr<PdfObjStream> getXmpMetaDataStream();
    // The two strings of the trailer's ID as lowercase base16 text.
    std::vector<std::string> getFileID();
    // The mapped file image and its length, valid until close. Memory-map provider only.
    std::pair<const std::uint8_t*, std::uint32_t> getMemoryMapFileInfo();

    // A stream's data decoded by its filters, no stage beyond `budget` bytes.
    BinaryData readStreamData(const PdfObjPtr<PdfObjStream>& stream, std::uint32_t budget);
    // Decodes stream data in place by the dictionary's Filter list, within the default budget.
    void processStreamFilter(const PdfObjPtr<PdfObjDictionary>& dictionary, BinaryData& data);
    // The same; no filter stage may produce more than `budget` bytes, else it raises.
    void processStreamFilter(const PdfObjPtr<PdfObjDictionary>& dictionary, BinaryData& data, std::uint32_t budget);
    // Undoes predictor 12 (PNG Up); any other raises.
    void processPredictor(int predictor, std::uint32_t columns, BinaryData& data);

    const XrefTable& xrefTable() const { return m_table; }
    const PdfObjPtr<PdfObjDictionary>& trailer() const { return m_trailer; }
    // Offset of the newest cross-reference section (the file's startxref value).
    std::uint32_t startxref() const { return m_startxref; }
    // True when the table was rebuilt from the objects found in the file.
    bool tableRebuilt() const { return m_rebuilt; }

protected:
    void openDataProvider(DataProviderType providerType, const std::string& path);
    void getAllXrefAndTrailer();
    // Reads one section into the table (keeping newer entries); returns its trailer.
    PdfObjPtr<PdfObjDictionary> getOneXrefAndTrailer(std::uint32_t offset);

private:
    void readSections();
    PdfObjPtr<PdfObjDictionary> readXrefTable();
    PdfObjPtr<PdfObjDictionary> readXrefStream(std::uint32_t offset);
    // The trailer dictionary after the keyword "trailer" at `keyword`; empty when none.
    PdfObjPtr<PdfObjDictionary> readTrailerAt(std::uint32_t keyword, bool needStartxref);
    // Scans the whole file for "N G obj", trailers and cross-reference streams; false (table
    // untouched) when that finds no trailer with /Root. Tried once per open file.
    bool rebuildTable();
    // "N G obj" at `offset`, after white space: N and where the body begins.
    bool readObjectHeader(std::uint32_t offset, std::uint32_t& number, std::uint32_t& bodyStart);
    // True when "number G obj" begins at `offset`, after white space.
    bool objectHeaderAt(std::uint32_t offset, std::uint32_t number);
    std::uint32_t skipWhiteSpace(std::uint32_t offset);
    const ObjectStream& objectStream(std::uint32_t number);
    // Decoded bytes the cross-reference streams of this file may keep in the table.
    std::uint64_t xrefStreamBudget();
    void resetTable();
    IDataProvider& provider();

    // Keywords ("obj", "endobj", "startxref") are looked for in pieces of this size.
    static constexpr std::uint32_t kSearchChunk = 65535;

    std::optional<DataProviderType> m_providerType;
    std::uint32_t m_startxref = 0;
    bool m_rebuilt = false;
    bool m_rebuildTried = false;
    std::unique_ptr<IDataProvider> m_provider;
    XrefTable m_table;
    PdfObjPtr<PdfObjDictionary> m_trailer;
    PdfObjPtr<PdfObjDictionary> m_catalog;
    std::map<std::uint32_t, std::shared_ptr<const ObjectStream>> m_objectStreams;
    std::deque<std::uint32_t> m_objectStreamOrder; // oldest first
};

} // namespace QNPdfLib
