#pragma once
#include <cstdint>
#include <string>

#include "QNPdfLib/BinaryData.h"

namespace QNPdfLib {

// Plain access to one file by positioned reads and writes. Paths are UTF-8. One instance per
// thread; failures raise Exception.
class IFileIO {
public:
    enum AccessType { ReadOnly = 0, ReadWrite = 1 };

    virtual bool exist(const std::string& path) = 0;
    // Removes the file or folder at the path if there is one.
    virtual void remove(const std::string& path) = 0;
    virtual void copy(const std::string& source, const std::string& destination, bool overwrite) = 0;
    // With create, an empty file replaces whatever is at the path first.
    virtual void open(const std::string& path, AccessType access, bool create) = 0;
    // Harmless when nothing is open.
    virtual void close() = 0;
    virtual void setFilePointer(std::uint32_t position) = 0;
    virtual std::uint32_t getFilePointer() = 0;
    virtual std::uint32_t getFileSize() = 0;
    // Up to count bytes from the position (fewer at the end); the position advances.
    virtual BinaryData read(std::uint32_t count) = 0;
    virtual void write(const BinaryData& buffer) = 0;
    virtual ~IFileIO() = default;
};

} // namespace QNPdfLib
