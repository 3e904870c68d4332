#include "QNPdfLib/PdfFile.h"

namespace QNPdfLib {

PdfFile::~PdfFile()
{
    try {
        m_operator.close();
    } catch (...) {
        // closing a provider of a known type does not fail
    }
}

} // namespace QNPdfLib
