#pragma once
#include "QNPdfLib/PdfObj.h"

namespace QNPdfLib {

// The place of an indirect object's body in the file: its offsets run from "obj" to just past
// "endobj"; its number and generation are the object's own.
class PdfObjIndirect final : public PdfObj {
public:
    PdfObjIndirect(std::uint32_t start, std::uint32_t end, std::uint32_t number, std::uint32_t generation)
        : PdfObj(Indirect, start, end)
    {
        setObjNumber(number, generation);
    }
    std::string toString() const override { return "indirect"; }

protected:
    ~PdfObjIndirect() override = default;
};

} // namespace QNPdfLib
