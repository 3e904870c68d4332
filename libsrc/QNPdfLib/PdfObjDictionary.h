#pragma once
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "QNPdfLib/PdfObj.h"
#include "QNPdfLib/PdfObjArray.h"
#include "QNPdfLib/PdfObjBoolean.h"
#include "QNPdfLib/PdfObjName.h"
#include "QNPdfLib/PdfObjNumeric.h"
#include "QNPdfLib/PdfObjPtr.h"
#include "QNPdfLib/PdfObjString.h"

namespace QNPdfLib {

// Entries keyed by the identity of their name objects, so two entries may share a name text;
// lookups by text return the first match. A value may be an empty pointer.
class PdfObjDictionary final : public PdfObj {
public:
    using Entry = std::pair<PdfObjPtr<PdfObjName>, PdfObjPtr<PdfObj>>;

    PdfObjDictionary(std::uint32_t start, std::uint32_t end) : PdfObj(Dictionary, start, end) { }

    // Stores the value under that name object, replacing that same object's value.
    void setObj(const PdfObjPtr<PdfObjName>& name, const PdfObjPtr<PdfObj>& value);
    bool existObj(const std::string& name) const;
    // The value of the first entry with that name text (empty when none); the entry's name
    // object goes to `foundName` when given.
    PdfObjPtr<PdfObj> getObj(const std::string& name, PdfObjPtr<PdfObjName>* foundName = nullptr) const;
    // The same, checking the kind: another kind raises "invalid type: %d". Missing: empty.
    PdfObjPtr<PdfObjDictionary> getObjDictionary(const std::string& name) const;
    PdfObjPtr<PdfObjArray> getObjArray(const std::string& name) const;
    PdfObjPtr<PdfObjName> getObjName(const std::string& name) const;
    PdfObjPtr<PdfObjString> getObjString(const std::string& name) const;
    PdfObjPtr<PdfObjNumeric> getObjNumeric(const std::string& name) const;
    PdfObjPtr<PdfObjBoolean> getObjBoolean(const std::string& name) const;

    const std::vector<Entry>& entries() const { return m_entries; }
    // "<<" + "key value" entries separated by one space + ">>"
    std::string toString() const override;

protected:
    ~PdfObjDictionary() override = default;

private:
    PdfObjPtr<PdfObj> typed(const std::string& name, Type type, const char* operation) const;

    std::vector<Entry> m_entries;
    std::unordered_map<const PdfObjName*, std::size_t> m_index; // name object -> entry
};

} // namespace QNPdfLib
