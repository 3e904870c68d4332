/*
 * Writes a number without its fraction: 595.28 gives "595".
 */
#include "QNPdfLib/PdfObjNumeric.h"

#include "QNPdfLib/PdfCodec.h"

namespace QNPdfLib {

std::string PdfObjNumeric::toString() const
{
    return StringFormat("%.0f", m_value);
}

} // namespace QNPdfLib
