/*
 * Gives a boolean object its PDF keyword as text.
 */
#include "QNPdfLib/PdfObjBoolean.h"

namespace QNPdfLib {

std::string PdfObjBoolean::toString() const
{
    return m_value ? "true" : "false";
}

} // namespace QNPdfLib
