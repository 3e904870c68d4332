#include "QNPdfLib/PdfObj.h"

#include "QNPdfLib/Exception.h"
#include "QNPdfLib/PdfCodec.h"

namespace QNPdfLib {

bool PdfObj::release(PdfObj* object)
{
    if (!object) {
        return false;
    }
    if (object->m_refCount > 0) {
        --object->m_refCount;
    }
    if (object->m_refCount > 0) {
        return false;
    }
    if (object->m_type < Boolean || object->m_type > Indirect) {
        QNPDF_THROW("delete PdfObj", StringFormat("unknown type: %d", static_cast<int>(object->m_type)));
    }
    // Each kind's destructor frees what it owns (bytes, text, elements, entries, dictionary).
    delete object;
    return true;
}

} // namespace QNPdfLib
