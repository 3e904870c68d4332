#pragma once
#include <vector>

#include "QNPdfLib/PdfObj.h"
#include "QNPdfLib/PdfObjIndirectRef.h"
#include "QNPdfLib/PdfObjNumeric.h"
#include "QNPdfLib/PdfObjPtr.h"
#include "QNPdfLib/PdfObjString.h"

namespace QNPdfLib {

// An ordered list of objects; an element may be an empty pointer.
class PdfObjArray final : public PdfObj {
public:
    PdfObjArray(std::uint32_t start, std::uint32_t end) : PdfObj(Array, start, end) { }

    void pushObj(const PdfObjPtr<PdfObj>& object) { m_elements.push_back(object); }
    std::uint32_t count() const { return static_cast<std::uint32_t>(m_elements.size()); }

    // Raises "PdfObjArray::getObj" for an index not below count().
    PdfObjPtr<PdfObj> getObj(std::uint32_t index) const;
    // The element as that kind (empty stays empty); another kind raises "invalid type: %d".
    PdfObjPtr<PdfObjNumeric> getObjNumeric(std::uint32_t index) const;
    PdfObjPtr<PdfObjString> getObjString(std::uint32_t index) const;
    PdfObjPtr<PdfObjIndirectRef> getObjIndirectRef(std::uint32_t index) const;

    // "[" + the elements' forms separated by one space + "]"
    std::string toString() const override;

protected:
    ~PdfObjArray() override = default;

private:
    PdfObjPtr<PdfObj> typed(std::uint32_t index, Type type, const char* operation) const;

    std::vector<PdfObjPtr<PdfObj>> m_elements;
};

} // namespace QNPdfLib
