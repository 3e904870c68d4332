/*
 * Presents one open file through two interfaces, plain file access and the data provider with its
 * searches and line reading. Both work on the same file pointer, so a read through one moves the
 * position seen through the other. Copying is disabled, as the implementation has a single owner.
 */
#pragma once
#include <memory>

#include "QNPdfLib/IDataProvider.h"
#include "QNPdfLib/IFileIO.h"

namespace QNPdfLib {

// Plain file access that is also a data provider (position = file pointer, size = file size).
class FileIO final : public IFileIO, public IDataProvider {
public:
    FileIO();
    ~FileIO() override;
    FileIO(const FileIO&) = delete;
    FileIO& operator=(const FileIO&) = delete;

    bool exist(const std::string& path) override;
    void remove(const std::string& path) override;
    void copy(const std::string& source, const std::string& destination, bool overwrite) override;
    void open(const std::string& path, AccessType access, bool create) override;
    void close() override;
    void setFilePointer(std::uint32_t position) override;
    std::uint32_t getFilePointer() override;
    std::uint32_t getFileSize() override;
    // This one override serves both bases, as does write. Declaring it hides the inherited range
    // read, which the using declaration below brings back.
    BinaryData read(std::uint32_t count) override;
    void write(const BinaryData& buffer) override;

    void setPosition(std::uint32_t position) override { setFilePointer(position); }
    std::uint32_t position() override { return getFilePointer(); }
    std::uint32_t size() override { return getFileSize(); }
    using IDataProvider::read;

private:
    std::unique_ptr<IFileIO> m_imp;
};

} // namespace QNPdfLib
