/*
 * Stores, copies, joins, cuts and searches byte arrays, each owned by one buffer. The copying
 * constructors and copy assignment go through Set, which builds the new array before it frees the
 * old one, while moves hand the array over and leave the source empty. An empty buffer has a null
 * array, so the methods test the length before they give the array to memcpy, memcmp or a string.
 * The searches treat the end as exclusive and return indexes from the start of the buffer.
 */
#include "QNPdfLib/BinaryData.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace QNPdfLib {

namespace {
BinaryData fromInt32(std::uint32_t value)
{
    // Shifting fixes the order whatever the byte order of the machine: 0x01020304 is stored as 04
    // 03 02 01.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return BinaryData(bytes, 4);
}

std::uint32_t searchEnd(std::uint32_t size, std::uint32_t to)
{
    return (to == BinaryData::npos || to > size) ? size : to;
}
} // namespace

BinaryData::BinaryData(const std::uint8_t* bytes, std::uint32_t length)
{
    Set(bytes, length);
}

BinaryData::BinaryData(const char* bytes, std::uint32_t length)
{
    Set(reinterpret_cast<const std::uint8_t*>(bytes), length);
}

BinaryData::BinaryData(const char* text)
{
    // A null text leaves the buffer empty. The length ends at the first zero byte and the
    // terminator is not stored, so data containing zeros need a constructor that is given the
    // length.
    if (text) {
        Set(reinterpret_cast<const std::uint8_t*>(text), static_cast<std::uint32_t>(std::strlen(text)));
    }
}

BinaryData::BinaryData(const std::string& text)
{
    Set(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint32_t>(text.size()));
}

BinaryData::BinaryData(const BinaryData& other)
{
    Set(other.m_data, other.m_size);
}

// The source is left null with length 0, so its destructor has nothing to free.
BinaryData::BinaryData(BinaryData&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0u))
{ }

BinaryData::BinaryData(char value)
{
    const auto byte = static_cast<std::uint8_t>(value);
    Set(&byte, 1);
}

BinaryData::BinaryData(int value) : BinaryData(fromInt32(static_cast<std::uint32_t>(value)))
{ }

// Only the low 32 bits are kept, also where long has 64.
BinaryData::BinaryData(long value) : BinaryData(fromInt32(static_cast<std::uint32_t>(value)))
{ }

BinaryData::~BinaryData()
{
    delete[] m_data;
}

BinaryData BinaryData::WithSize(std::uint32_t length)
{
    BinaryData buffer;
    if (length > 0) {
        // The trailing parentheses zero the array; without them its bytes would be indeterminate.
        buffer.m_data = new std::uint8_t[length]();
        buffer.m_size = length;
    }
    return buffer;
}

void BinaryData::Set(const std::uint8_t* bytes, std::uint32_t length)
{
    std::uint8_t* copy = nullptr;
    if (bytes && length > 0) {
        // Allocating and copying come before the delete below: if new throws, the buffer keeps its
        // old bytes, and `bytes` may point into this buffer's own array.
        copy = new std::uint8_t[length];
        std::memcpy(copy, bytes, length);
    } else {
        length = 0;
    }
    delete[] m_data;
    m_data = copy;
    m_size = length;
}

BinaryData& BinaryData::operator=(const BinaryData& other)
{
    if (this != &other) {
        Set(other.m_data, other.m_size);
    }
    return *this;
}

BinaryData& BinaryData::operator=(BinaryData&& other) noexcept
{
    // Moving a buffer onto itself must do nothing, or the delete would free the very array that is
    // then taken over.
    if (this != &other) {
        delete[] m_data;
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0u);
    }
    return *this;
}

bool BinaryData::operator==(const BinaryData& other) const
{
    return m_size == other.m_size && (m_size == 0 || std::memcmp(m_data, other.m_data, m_size) == 0);
}

BinaryData& BinaryData::operator+=(const BinaryData& other)
{
    if (other.m_size == 0) {
        return *this;
    }
    const std::uint32_t total = m_size + other.m_size;
    auto* joined = new std::uint8_t[total];
    if (m_size > 0) {
        std::memcpy(joined, m_data, m_size);
    }
    // The old array is freed only after this copy, so `b += b` works: other.m_data is then that
    // same array.
    std::memcpy(joined + m_size, other.m_data, other.m_size);
    delete[] m_data;
    m_data = joined;
    m_size = total;
    return *this;
}

BinaryData operator+(const BinaryData& a, const BinaryData& b)
{
    BinaryData sum(a);
    sum += b;
    return sum;
}

BinaryData BinaryData::SubData(std::uint32_t position, std::uint32_t count) const
{
    if (position >= m_size || count == 0) {
        return {};
    }
    // npos has to be tested before the sum, which it would always push past the end. The sum is
    // 64-bit because position 10 with count 0xFFFFFFFE would wrap to 8 in 32 bits and pass. With
    // 10 bytes, position 4 and count 6 fit, but count 7 gives an empty result.
    if (count == npos) {
        count = m_size - position;
    } else if (static_cast<std::uint64_t>(position) + count > m_size) {
        return {};
    }
    return BinaryData(m_data + position, count);
}

std::int64_t BinaryData::Find(const BinaryData& pattern, std::uint32_t from, std::uint32_t to) const
{
    const std::uint32_t end = searchEnd(m_size, to);
    // The test of from against end precedes the subtraction, which is unsigned and would wrap if
    // from were larger.
    if (pattern.m_size == 0 || pattern.m_size > m_size || from >= end || end - from < pattern.m_size) {
        return -1;
    }
    const std::uint8_t* first = m_data + from;
    const std::uint8_t* last = m_data + end;
    // The whole match must lie before end: in "abcabc", "ca" starts at 2 but is not found with
    // `to` 3.
    const std::uint8_t* hit = std::search(first, last, pattern.m_data, pattern.m_data + pattern.m_size);
    return hit == last ? -1 : hit - m_data;
}

std::int64_t BinaryData::FindR(const BinaryData& pattern, std::uint32_t from, std::uint32_t to) const
{
    const std::uint32_t end = searchEnd(m_size, to);
    if (pattern.m_size == 0 || pattern.m_size > m_size || from >= end || end - from < pattern.m_size) {
        return -1;
    }
    const std::uint8_t* first = m_data + from;
    const std::uint8_t* last = m_data + end;
    // Overlapping matches count: for "aa" in "aaa" this gives 1, where Find gives 0.
    const std::uint8_t* hit = std::find_end(first, last, pattern.m_data, pattern.m_data + pattern.m_size);
    return hit == last ? -1 : hit - m_data;
}

BinaryData& BinaryData::Reverse()
{
    std::reverse(m_data, m_data + m_size);
    return *this;
}

std::uint32_t BinaryData::GetDataByInt() const
{
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(m_size, 4); ++i) {
        // Bytes that are not there count as zero: 34 12 alone gives 0x1234.
        value |= static_cast<std::uint32_t>(m_data[i]) << (8 * i);
    }
    return value;
}

char BinaryData::GetDataByChar() const
{
    return m_size > 0 ? static_cast<char>(m_data[0]) : 0;
}

std::string BinaryData::GetDataByString() const
{
    return m_size > 0 ? std::string(reinterpret_cast<const char*>(m_data), m_size) : std::string();
}

} // namespace QNPdfLib
