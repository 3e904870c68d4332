#pragma once
#include "QNPdfLib/BinaryData.h"
#include "QNPdfLib/PdfObj.h"

namespace QNPdfLib {

// A string with its escapes resolved; remembers whether it was written in hexadecimal.
class PdfObjString final : public PdfObj {
public:
    PdfObjString(std::uint32_t start, std::uint32_t end, BinaryData value, bool hex)
        : PdfObj(String, start, end), m_value(std::move(value)), m_hex(hex)
    { }
    const BinaryData& value() const { return m_value; }
    bool isHex() const { return m_hex; }
    // "<lowercase hex>" for a hexadecimal string, else "(" + the bytes unchanged + ")".
    std::string toString() const override;

protected:
    ~PdfObjString() override = default;

private:
    BinaryData m_value;
    bool m_hex;
};

} // namespace QNPdfLib
