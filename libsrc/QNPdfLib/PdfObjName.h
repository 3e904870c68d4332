#pragma once
#include "QNPdfLib/PdfObj.h"

namespace QNPdfLib {

// A name without its "/", exactly as written ("#xx" is not decoded).
class PdfObjName final : public PdfObj {
public:
    PdfObjName(std::uint32_t start, std::uint32_t end, std::string name)
        : PdfObj(Name, start, end), m_name(std::move(name))
    { }
    const std::string& name() const { return m_name; }
    std::string toString() const override { return "/" + m_name; }

protected:
    ~PdfObjName() override = default;

private:
    std::string m_name;
};

} // namespace QNPdfLib
