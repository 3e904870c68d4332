/*
 * Lets a mapped file be used both as a map and as a data provider, so the chunked searches and
 * line reading run on the image. The position calls of both interfaces end at the same file
 * pointer, and moving it through one affects the other.
 */
#pragma once
#include <memory>

#include "QNPdfLib/IDataProvider.h"
#include "QNPdfLib/IMemoryMapFileIO.h"

namespace QNPdfLib {

// A private memory map of a file that is also a data provider.
class MemoryMapFileIO final : public IMemoryMapFileIO, public IDataProvider {
public:
    MemoryMapFileIO();
    ~MemoryMapFileIO() override;
    MemoryMapFileIO(const MemoryMapFileIO&) = delete;
    MemoryMapFileIO& operator=(const MemoryMapFileIO&) = delete;

    void open(const std::string& path) override;
    void close() override;
    void setFilePointer(std::uint32_t position) override;
    std::uint32_t getFilePointer() override;
    std::uint32_t getFileSize() override;
    // It overrides the read of both bases; the range read it would hide is restored below.
    BinaryData read(std::uint32_t count) override;
    void write(const BinaryData& buffer) override;
    const std::uint8_t* data() override;
    std::uint32_t dataSize() override;

    void setPosition(std::uint32_t position) override { setFilePointer(position); }
    std::uint32_t position() override { return getFilePointer(); }
    std::uint32_t size() override { return getFileSize(); }
    using IDataProvider::read;

private:
    std::unique_ptr<IMemoryMapFileIO> m_imp;
};

} // namespace QNPdfLib
