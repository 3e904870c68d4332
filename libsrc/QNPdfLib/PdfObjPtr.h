#pragma once
#include <utility>

#include "QNPdfLib/PdfObj.h"

namespace QNPdfLib {

// Holder of the pointer for PdfObjPtr; releases the object it holds when it goes.
template <class T>
class _PdfObjPtr {
public:
    _PdfObjPtr() = default;
    virtual ~_PdfObjPtr() { PdfObj::release(m_object); }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

protected:
    explicit _PdfObjPtr(T* object) : m_object(object) { }
    void reset(T* object)
    {
        T* old = m_object;
        m_object = object;
        PdfObj::release(old);
    }

    T* m_object = nullptr;
};

// Reference-counted pointer to a PDF object, possibly empty. Wrapping a raw pointer adopts the
// reference the object was created with; copies add one. Converting between kinds is a plain,
// unchecked re-typing: check the object's type() first.
template <class T = PdfObj>
class PdfObjPtr final : public _PdfObjPtr<T> {
public:
    PdfObjPtr() = default;
    PdfObjPtr(std::nullptr_t) { }
    explicit PdfObjPtr(T* adopted) : _PdfObjPtr<T>(adopted) { }
    PdfObjPtr(const PdfObjPtr& other) : _PdfObjPtr<T>(retained(other.get())) { }
    PdfObjPtr(PdfObjPtr&& other) noexcept : _PdfObjPtr<T>(std::exchange(other.m_object, nullptr)) { }
    template <class U>
    PdfObjPtr(const PdfObjPtr<U>& other) : _PdfObjPtr<T>(static_cast<T*>(retained(other.get())))
    { }
    ~PdfObjPtr() override = default;

    PdfObjPtr& operator=(const PdfObjPtr& other)
    {
        if (this != &other) {
            this->reset(static_cast<T*>(retained(other.get())));
        }
        return *this;
    }
    PdfObjPtr& operator=(PdfObjPtr&& other) noexcept
    {
        if (this != &other) {
            this->reset(std::exchange(other.m_object, nullptr));
        }
        return *this;
    }

private:
    template <class U>
    static U* retained(U* object)
    {
        if (object) {
            object->retain();
        }
        return object;
    }
    template <class U>
    friend class PdfObjPtr;
};

// Makes a new object and adopts its first reference.
template <class T, class... Args>
PdfObjPtr<T> makePdfObj(Args&&... args)
{
    return PdfObjPtr<T>(new T(std::forward<Args>(args)...));
}

} // namespace QNPdfLib
