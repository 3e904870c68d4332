/*
 * Describes a stream by its dictionary and data length, leaving out the data.
 */
#include "QNPdfLib/PdfObjStream.h"

#include "QNPdfLib/PdfCodec.h"

namespace QNPdfLib {

std::string PdfObjStream::toString() const
{
    return (m_dict ? m_dict->toString() : std::string()) + "\n" +
           StringFormat("stream (%d bytes binary data) endstream\n", static_cast<int>(dataLength()));
}

} // namespace QNPdfLib
