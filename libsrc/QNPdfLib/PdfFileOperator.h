#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BinaryData.h"
#include "IDataProvider.h"
#include "PdfObjDictionary.h"
#include "PdfObjIndirect.h"
#include "PdfObjPtr.h"
#include "PdfObjStream.h"
#include "XrefEntry.h"

namespace QNPdfLib {

// Reads a PDF file's cross-reference data and trailer and answers what the application asks
// of a content file: its file identifier, its XMP metadata stream, its in-memory image. Only
// the objects asked for are read. One instance per thread; every failure raises Exception.
class PdfFileOperator {
public:
    PdfFileOperator() = default;
    virtual ~PdfFileOperator();
    PdfFileOperator(const PdfFileOperator&) = delete;
    PdfFileOperator& operator=(const PdfFileOperator&) = delete;

    // Opens the file and reads every cross-reference section, newest first.
    void open(const std::string& path, int providerType);
    // Nothing when already closed.
    void close();
    bool isOpen() const { return m_providerType != 0; }

    // The body of indirect object `number` as found in the file.
    PdfObjPtr<PdfObjIndirect> getIndirectObj(std::uint32_t number, std::uint32_t generation);
    // The object an indirect object's body holds, carrying its number and generation.
    PdfObjPtr<PdfObj> interpretIndirect(const PdfObjPtr<PdfObjIndirect>& indirect);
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

    // Decoded data of a stream whose purpose sets no budget of its own: 100 times the encoded
    // size, never more than this.
    static constexpr std::uint32_t kDefaultStreamBudget = 64u << 20;
    // A /Filter list longer than this is refused.
    static constexpr std::uint32_t kMaxFilters = 8;

    // Decodes stream data in place by the dictionary's Filter list, within the default budget.
    void processStreamFilter(const PdfObjPtr<PdfObjDictionary>& dictionary, BinaryData& data);
    // The same; no filter stage may produce more than `budget` bytes, else it raises.
    void processStreamFilter(const PdfObjPtr<PdfObjDictionary>& dictionary, BinaryData& data, std::uint32_t budget);
    // Undoes predictor 12 (PNG Up); any other raises.
    void processPredictor(int predictor, std::uint32_t columns, BinaryData& data);

    const std::vector<XrefEntry>& xrefTable() const { return m_xref; }
    const PdfObjPtr<PdfObjDictionary>& trailer() const { return m_trailer; }
    // Offset of the newest cross-reference section (the file's startxref value).
    std::uint32_t startxref() const { return m_startxref; }

protected:
    void openDataProvider(int providerType, const std::string& path);
    void getAllXrefAndTrailer();
    // Reads one section into the table (keeping newer entries); returns its trailer.
    PdfObjPtr<PdfObjDictionary> getOneXrefAndTrailer(std::uint32_t offset);

private:
    PdfObjPtr<PdfObjDictionary> readXrefTable(std::uint32_t offset);
    PdfObjPtr<PdfObjDictionary> readXrefStream(std::uint32_t offset);
    // Grows the table to `size` entries; a size beyond what the file can hold raises.
    void growTable(std::uint64_t size, const char* operation);
    void setEntry(std::uint32_t number, const XrefEntry& entry);
    IDataProvider& provider();

    int m_providerType = 0;
    std::uint32_t m_startxref = 0;
    std::unique_ptr<IDataProvider> m_provider;
    std::vector<XrefEntry> m_xref;
    std::vector<bool> m_filled; // entries already set by a newer section
    PdfObjPtr<PdfObjDictionary> m_trailer;
    PdfObjPtr<PdfObjDictionary> m_catalog;
};

} // namespace QNPdfLib
