#include "PdfObjNumeric.h"

#include "PdfCodec.h"

namespace QNPdfLib {

std::string PdfObjNumeric::toString() const { return StringFormat("%.0f", m_value); }

} // namespace QNPdfLib
