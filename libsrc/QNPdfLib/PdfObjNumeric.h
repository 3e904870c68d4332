#pragma once
#include "QNPdfLib/PdfObj.h"

namespace QNPdfLib {

class PdfObjNumeric final : public PdfObj {
public:
    PdfObjNumeric(std::uint32_t start, std::uint32_t end, double value)
        : PdfObj(Numeric, start, end), m_value(value) { }
    double value() const { return m_value; }
    // The value rounded to a whole number ("%.0f").
    std::string toString() const override;

protected:
    ~PdfObjNumeric() override = default;

private:
    double m_value;
};

} // namespace QNPdfLib
