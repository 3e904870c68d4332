#include "PdfObjString.h"

#include "PdfCodec.h"

namespace QNPdfLib {

std::string PdfObjString::toString() const
{
    return m_hex ? "<" + Base16Enc(m_value) + ">" : "(" + m_value.GetDataByString() + ")";
}

} // namespace QNPdfLib
