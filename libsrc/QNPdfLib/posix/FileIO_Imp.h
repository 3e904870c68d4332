/*
 * Declares the descriptor-based file object; it owns its descriptor, so it cannot be copied, and
 * destroying it closes the file.
 */
#pragma once
#include "QNPdfLib/IFileIO.h"

namespace QNPdfLib {

// IFileIO over a POSIX file descriptor with positioned reads and writes.
class FileIO_Imp final : public IFileIO {
public:
    FileIO_Imp() = default;
    ~FileIO_Imp() override;
    FileIO_Imp(const FileIO_Imp&) = delete;
    FileIO_Imp& operator=(const FileIO_Imp&) = delete;

    bool exist(const std::string& path) override;
    void remove(const std::string& path) override;
    void copy(const std::string& source, const std::string& destination, bool overwrite) override;
    void open(const std::string& path, AccessType access, bool create) override;
    void close() override;
    void setFilePointer(std::uint32_t position) override { m_position = position; }
    std::uint32_t getFilePointer() override { return m_position; }
    std::uint32_t getFileSize() override;
    BinaryData read(std::uint32_t count) override;
    void write(const BinaryData& buffer) override;

private:
    // -1 while no file is open.
    int m_fd = -1;
    // Offset of the next read or write, kept apart from the kernel's own file offset. It may be
    // set beyond the end, where read() returns nothing.
    std::uint32_t m_position = 0;
};

} // namespace QNPdfLib
