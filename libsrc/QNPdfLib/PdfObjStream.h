#pragma once
#include "QNPdfLib/PdfObj.h"
#include "QNPdfLib/PdfObjDictionary.h"
#include "QNPdfLib/PdfObjPtr.h"

namespace QNPdfLib {

// A stream: its dictionary and the absolute offsets of its data in the file. Its own offsets
// run from the word "stream" to just past "endstream".
class PdfObjStream final : public PdfObj {
public:
    PdfObjStream(std::uint32_t start, std::uint32_t end, std::uint32_t dataStart, std::uint32_t dataEnd)
        : PdfObj(Stream, start, end), m_dataStart(dataStart), m_dataEnd(dataEnd)
    { }

    void setDict(const PdfObjPtr<PdfObjDictionary>& dictionary) { m_dict = dictionary; }
    const PdfObjPtr<PdfObjDictionary>& dict() const { return m_dict; }
    std::uint32_t dataStart() const { return m_dataStart; }
    std::uint32_t dataEnd() const { return m_dataEnd; }
    void setDataEnd(std::uint32_t end) { m_dataEnd = end; }
    std::uint32_t dataLength() const { return m_dataEnd > m_dataStart ? m_dataEnd - m_dataStart : 0; }

    std::string toString() const override;

protected:
    ~PdfObjStream() override = default;

private:
    PdfObjPtr<PdfObjDictionary> m_dict;
    std::uint32_t m_dataStart;
    std::uint32_t m_dataEnd;
};

} // namespace QNPdfLib
