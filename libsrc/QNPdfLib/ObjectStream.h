#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "QNPdfLib/BinaryData.h"
#include "QNPdfLib/PdfObj.h"
#include "QNPdfLib/PdfObjPtr.h"

namespace QNPdfLib {

// The objects of one object stream (PDF 1.5), kept as the decoded data and the header of object
// numbers and offsets; each object is parsed when asked for. Objects taken from here carry no
// file position: their offsets count from the start of the decoded data.
class ObjectStream final {
public:
    // `data` are the decoded stream data, `count` and `first` its /N and /First. Raises when
    // they do not fit the data: a header shorter than /N pairs, an offset past the data.
    ObjectStream(BinaryData data, std::int64_t count, std::int64_t first);

    // The object `number`, which the cross-reference data place at `index` of the header (the
    // whole header is searched when that place names another object); empty when the header
    // does not list it. A stream written here yields its dictionary.
    PdfObjPtr<PdfObj> object(std::uint32_t number, std::uint32_t index) const;
    // Bytes held, for the cache that keeps streams.
    std::uint32_t size() const { return m_data.GetDataSize(); }

private:
    BinaryData m_data;
    std::uint32_t m_first = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_entries; // object number, offset after /First
    std::vector<std::uint32_t> m_starts; // every offset, sorted
};

} // namespace QNPdfLib
