/*
 * Element access and text output for arrays. The kind-specific getters go through typed, which
 * fetches with getObj and compares the type, so a bad index and a wrong kind both raise. That
 * check has to come first, because turning the result into the narrower pointer is an unchecked
 * cast.
 */
#include "QNPdfLib/PdfObjArray.h"

#include "QNPdfLib/Exception.h"
#include "QNPdfLib/PdfCodec.h"
#include "QNPdfLib/PdfObjIndirectRef.h"
#include "QNPdfLib/PdfObjNumeric.h"
#include "QNPdfLib/PdfObjString.h"

namespace QNPdfLib {

PdfObjPtr<PdfObj> PdfObjArray::getObj(std::uint32_t index) const
{
    if (index >= m_elements.size()) {
        QNPDF_THROW("PdfObjArray::getObj", StringFormat("invalid index %d (array size=%d)", static_cast<int>(index),
                                                        static_cast<int>(count())));
    }
    // The returned copy holds its own reference, so the element may outlive the array.
    return m_elements[index];
}

PdfObjPtr<PdfObj> PdfObjArray::typed(std::uint32_t index, Type type, const char* operation) const
{
    PdfObjPtr<PdfObj> element = getObj(index);
    if (element && element->type() != type) {
        QNPDF_THROW(operation, StringFormat("invalid type: %d", static_cast<int>(element->type())));
    }
    return element;
}

PdfObjPtr<PdfObjNumeric> PdfObjArray::getObjNumeric(std::uint32_t index) const
{
    return typed(index, Numeric, "get numeric object from array");
}

PdfObjPtr<PdfObjString> PdfObjArray::getObjString(std::uint32_t index) const
{
    return typed(index, String, "get string object from array");
}

PdfObjPtr<PdfObjIndirectRef> PdfObjArray::getObjIndirectRef(std::uint32_t index) const
{
    return typed(index, IndirectRef, "get indirect ref object from array");
}

std::string PdfObjArray::toString() const
{
    std::string text = "[";
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        if (i > 0) {
            text += ' ';
        }
        // An empty element adds no text but keeps its separator: 1, empty, 2 gives "[1  2]" with
        // two spaces.
        text += m_elements[i] ? m_elements[i]->toString() : std::string();
    }
    return text + "]";
}

} // namespace QNPdfLib
