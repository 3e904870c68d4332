/*
 * Writes a reference in PDF syntax: object 12, generation 0 gives "12 0 R".
 */
#include "QNPdfLib/PdfObjIndirectRef.h"

#include "QNPdfLib/PdfCodec.h"

namespace QNPdfLib {

std::string PdfObjIndirectRef::toString() const
{
    return StringFormat("%d %d R", static_cast<int>(m_refNumber), static_cast<int>(m_refGeneration));
}

} // namespace QNPdfLib
