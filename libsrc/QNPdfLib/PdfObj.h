#pragma once
#include <cstdint>
#include <string>

namespace QNPdfLib {

// Base of the nine kinds of PDF object. Objects are reference-counted (see PdfObjPtr) and
// remember where in the file they came from. Not thread-safe: one tree belongs to one thread.
class PdfObj {
public:
    enum Type : std::int32_t {
        Boolean = 1,
        Numeric = 2,
        String = 3,
        Name = 4,
        Array = 5,
        Dictionary = 6,
        Stream = 7,
        IndirectRef = 8,
        Indirect = 9,
    };
    static constexpr std::uint32_t kOpenEnd = 0xFFFFFFFFu;

    virtual std::string toString() const = 0;

    // Adds one to the count and returns the object.
    PdfObj* retain()
    {
        ++m_refCount;
        return this;
    }
    // Takes one from the count and destroys the object when it reaches 0 (true then). Nothing
    // for null. Raises "delete PdfObj" for an object whose type is out of range.
    static bool release(PdfObj* object);

    std::int32_t refCount() const { return m_refCount; }
    Type type() const { return m_type; }
    std::uint32_t startOffset() const { return m_startOffset; }
    std::uint32_t endOffset() const { return m_endOffset; }
    void setStartOffset(std::uint32_t offset) { m_startOffset = offset; }
    void setEndOffset(std::uint32_t offset) { m_endOffset = offset; }
    std::uint32_t objNumber() const { return m_objNumber; }
    std::uint32_t generation() const { return m_generation; }
    void setObjNumber(std::uint32_t number, std::uint32_t generation)
    {
        m_objNumber = number;
        m_generation = generation;
    }

    PdfObj(const PdfObj&) = delete;
    PdfObj& operator=(const PdfObj&) = delete;

protected:
    PdfObj(Type type, std::uint32_t start, std::uint32_t end) : m_type(type), m_startOffset(start), m_endOffset(end) { }
    // Only release destroys an object.
    virtual ~PdfObj() = default;

private:
    std::int32_t m_refCount = 1;
    Type m_type;
    std::uint32_t m_startOffset;
    std::uint32_t m_endOffset;
    std::uint32_t m_objNumber = 0;
    std::uint32_t m_generation = 0;
};

} // namespace QNPdfLib
