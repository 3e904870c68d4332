/*
 * Storage, lookup and text output for dictionaries. m_entries keeps the pairs in insertion order,
 * and m_index maps each name object's address to its position there; setObj is where both grow,
 * and they must stay in step. Lookups by text walk m_entries, since the index knows addresses
 * only. The kind-specific getters go through typed, which checks the type before the unchecked
 * pointer conversion.
 */
#include "QNPdfLib/PdfObjDictionary.h"

#include "QNPdfLib/Exception.h"
#include "QNPdfLib/PdfCodec.h"
#include "QNPdfLib/PdfObjArray.h"
#include "QNPdfLib/PdfObjBoolean.h"
#include "QNPdfLib/PdfObjNumeric.h"
#include "QNPdfLib/PdfObjString.h"

namespace QNPdfLib {

void PdfObjDictionary::setObj(const PdfObjPtr<PdfObjName>& name, const PdfObjPtr<PdfObj>& value)
{
    const auto found = m_index.find(name.get());
    if (found != m_index.end()) {
        // Replacing in place keeps the entry's position, so the index stays valid.
        m_entries[found->second].second = value;
        return;
    }
    // The size before the append is the new entry's position, so this must precede emplace_back.
    // The raw pointer used as key stays valid because the entry holds a reference to the name.
    m_index.emplace(name.get(), m_entries.size());
    m_entries.emplace_back(name, value);
}

bool PdfObjDictionary::existObj(const std::string& name) const
{
    for (const Entry& entry : m_entries) {
        if (entry.first && entry.first->name() == name) {
            return true;
        }
    }
    return false;
}

PdfObjPtr<PdfObj> PdfObjDictionary::getObj(const std::string& name, PdfObjPtr<PdfObjName>* foundName) const
{
    for (const Entry& entry : m_entries) {
        if (entry.first && entry.first->name() == name) {
            // Without a match `foundName` is left untouched.
            if (foundName) {
                *foundName = entry.first;
            }
            return entry.second;
        }
    }
    return {};
}

PdfObjPtr<PdfObj> PdfObjDictionary::typed(const std::string& name, Type type, const char* operation) const
{
    PdfObjPtr<PdfObj> value = getObj(name);
    // References are not followed: for "/Length 5 0 R", getObjNumeric raises "invalid type: 8".
    if (value && value->type() != type) {
        QNPDF_THROW(operation, StringFormat("invalid type: %d", static_cast<int>(value->type())));
    }
    return value;
}

PdfObjPtr<PdfObjDictionary> PdfObjDictionary::getObjDictionary(const std::string& name) const
{
    return typed(name, Dictionary, "get dictionary object from dictionary");
}

PdfObjPtr<PdfObjArray> PdfObjDictionary::getObjArray(const std::string& name) const
{
    return typed(name, Array, "get array object from dictionary");
}

PdfObjPtr<PdfObjName> PdfObjDictionary::getObjName(const std::string& name) const
{
    return typed(name, Name, "get name object from dictionary");
}

PdfObjPtr<PdfObjString> PdfObjDictionary::getObjString(const std::string& name) const
{
    return typed(name, String, "get string object from dictionary");
}

PdfObjPtr<PdfObjNumeric> PdfObjDictionary::getObjNumeric(const std::string& name) const
{
    return typed(name, Numeric, "get numeric object from dictionary");
}

PdfObjPtr<PdfObjBoolean> PdfObjDictionary::getObjBoolean(const std::string& name) const
{
    return typed(name, Boolean, "get boolean object from dictionary");
}

std::string PdfObjDictionary::toString() const
{
    std::string text = "<<";
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (i > 0) {
            text += ' ';
        }
        // Size 5 and Root 1 0 R give "<</Size 5 /Root 1 0 R>>".
        text += m_entries[i].first->toString() + ' ';
        text += m_entries[i].second ? m_entries[i].second->toString() : std::string();
    }
    return text + ">>";
}

} // namespace QNPdfLib
