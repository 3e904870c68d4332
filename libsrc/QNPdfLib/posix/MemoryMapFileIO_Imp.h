/*
 * Declares the mapped file object, which owns both a descriptor and a mapping and therefore cannot
 * be copied.
 */
#pragma once
#include "QNPdfLib/IMemoryMapFileIO.h"

namespace QNPdfLib {

// IMemoryMapFileIO over mmap(MAP_PRIVATE): the whole file, readable and writable in memory,
// copy-on-write so nothing ever reaches the disk.
class MemoryMapFileIO_Imp final : public IMemoryMapFileIO {
public:
    MemoryMapFileIO_Imp() = default;
    ~MemoryMapFileIO_Imp() override;
    MemoryMapFileIO_Imp(const MemoryMapFileIO_Imp&) = delete;
    MemoryMapFileIO_Imp& operator=(const MemoryMapFileIO_Imp&) = delete;

    void open(const std::string& path) override;
    void close() override;
    void setFilePointer(std::uint32_t position) override;
    std::uint32_t getFilePointer() override { return m_position; }
    std::uint32_t getFileSize() override { return m_length; }
    BinaryData read(std::uint32_t count) override;
    void write(const BinaryData& buffer) override;
    // Points into the mapping, so it is valid until close() or the next open(), and writes show
    // through it. It is null for an empty file.
    const std::uint8_t* data() override { return m_address; }
    std::uint32_t dataSize() override { return m_length; }

private:
    int m_fd = -1;
    std::uint8_t* m_address = nullptr;
    std::uint32_t m_length = 0;
    // Kept at or below m_length by every method that changes it.
    std::uint32_t m_position = 0;
};

} // namespace QNPdfLib
