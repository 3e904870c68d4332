#pragma once
#include "QNPdfLib/PdfObj.h"

namespace QNPdfLib {

// "n g R": a reference to indirect object n, generation g.
class PdfObjIndirectRef final : public PdfObj {
public:
    PdfObjIndirectRef(std::uint32_t start, std::uint32_t end, std::uint32_t number, std::uint32_t generation)
        : PdfObj(IndirectRef, start, end), m_refNumber(number), m_refGeneration(generation)
    { }
    std::uint32_t refNumber() const { return m_refNumber; }
    std::uint32_t refGeneration() const { return m_refGeneration; }
    std::string toString() const override;

protected:
    ~PdfObjIndirectRef() override = default;

private:
    std::uint32_t m_refNumber;
    std::uint32_t m_refGeneration;
};

} // namespace QNPdfLib
