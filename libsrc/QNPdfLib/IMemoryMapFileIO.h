#pragma once
#include <cstdint>
#include <string>

#include "QNPdfLib/BinaryData.h"

namespace QNPdfLib {

// A private copy-on-write map of a whole file: writes change the memory only, never the file.
// One instance per thread; failures raise Exception.
class IMemoryMapFileIO {
public:
    virtual void open(const std::string& path) = 0;
    virtual void close() = 0;
    // The position may be at most the mapped length.
    virtual void setFilePointer(std::uint32_t position) = 0;
    virtual std::uint32_t getFilePointer() = 0;
    virtual std::uint32_t getFileSize() = 0;
    virtual BinaryData read(std::uint32_t count) = 0;
    // Raises when the bytes would run past the end: the mapping never grows.
    virtual void write(const BinaryData& buffer) = 0;
    // The (possibly changed) image and its length, valid until close.
    virtual const std::uint8_t* data() = 0;
    virtual std::uint32_t dataSize() = 0;
    virtual ~IMemoryMapFileIO() = default;
};

} // namespace QNPdfLib
