#pragma once
#include <cstdint>
#include <string>

namespace QNPdfLib {

// An owned byte buffer. Empty means no array and length 0; every store allocates a new array of
// exactly the needed length. Sizes and positions are 32-bit, so a buffer holds at most 4 GiB.
// Not safe for concurrent modification.
class BinaryData {
public:
    static constexpr std::uint32_t npos = 0xFFFFFFFFu;

    BinaryData() = default;
    BinaryData(const std::uint8_t* bytes, std::uint32_t length);
    BinaryData(const char* bytes, std::uint32_t length);
    explicit BinaryData(const char* text);
    explicit BinaryData(const std::string& text);
    BinaryData(const BinaryData& other);
    BinaryData(BinaryData&& other) noexcept;
    // One byte.
    explicit BinaryData(char value);
    // Four bytes, little-endian.
    explicit BinaryData(int value);
    explicit BinaryData(long value);
    virtual ~BinaryData();

    // A buffer of `length` zero bytes, for codecs that write their output in place.
    static BinaryData WithSize(std::uint32_t length);

    // Replaces the bytes with a copy; empty when bytes is null or length 0.
    void Set(const std::uint8_t* bytes, std::uint32_t length);

    const std::uint8_t* GetData() const { return m_data; }
    std::uint8_t* GetData() { return m_data; }
    std::uint32_t GetDataSize() const { return m_size; }

    // The index must be below the length.
    std::uint8_t& operator[](std::uint32_t index) { return m_data[index]; }
    const std::uint8_t& operator[](std::uint32_t index) const { return m_data[index]; }

    BinaryData& operator=(const BinaryData& other);
    BinaryData& operator=(BinaryData&& other) noexcept;
    bool operator==(const BinaryData& other) const;
    bool operator!=(const BinaryData& other) const { return !(*this == other); }
    BinaryData& operator+=(const BinaryData& other);

    // The bytes from position on: all of them for count npos, else count bytes. Empty when
    // position is not below the length, count is 0, or position + count runs past the end.
    BinaryData SubData(std::uint32_t position, std::uint32_t count = npos) const;
    // Lowest index i with from <= i and i + pattern length <= end (end = to, or the length when
    // to is npos or beyond it) where the pattern occurs; -1 when none.
    std::int64_t Find(const BinaryData& pattern, std::uint32_t from = 0, std::uint32_t to = npos) const;
    // The highest such index; -1 when none.
    std::int64_t FindR(const BinaryData& pattern, std::uint32_t from = 0, std::uint32_t to = npos) const;
    // Reverses the byte order in place.
    BinaryData& Reverse();

    // The first min(length, 4) bytes as a little-endian integer; 0 when empty.
    std::uint32_t GetDataByInt() const;
    // The first byte; 0 when empty.
    char GetDataByChar() const;
    std::string GetDataByString() const;

private:
    std::uint8_t* m_data = nullptr;
    std::uint32_t m_size = 0;
};

BinaryData operator+(const BinaryData& a, const BinaryData& b);

} // namespace QNPdfLib
