/*
 * A true or false value, fixed at construction, with its file offsets kept in the base.
 */
#pragma once
#include "QNPdfLib/PdfObj.h"

namespace QNPdfLib {

class PdfObjBoolean final : public PdfObj {
public:
    PdfObjBoolean(std::uint32_t start, std::uint32_t end, bool value) : PdfObj(Boolean, start, end), m_value(value) { }
    bool value() const { return m_value; }
    // "true" or "false"
    std::string toString() const override;

protected:
    // Protected, so outside code cannot `delete` one directly.
    ~PdfObjBoolean() override = default;

private:
    bool m_value;
};

} // namespace QNPdfLib
