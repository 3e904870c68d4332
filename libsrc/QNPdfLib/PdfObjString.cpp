#include "QNPdfLib/PdfObjString.h"

#include "QNPdfLib/PdfCodec.h"

namespace QNPdfLib {

std::string PdfObjString::toString() const
{
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string.
    std::string text(1, m_hex ? '<' : '(');
    text += m_hex ? Base16Enc(m_value) : m_value.GetDataByString();
    text += m_hex ? '>' : ')';
    return text;
}

} // namespace QNPdfLib
