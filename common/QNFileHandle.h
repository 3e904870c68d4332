#pragma once
#include <cstdint>
#include <string>

#include "common/QNTypes.h"

// An open, seekable file (RAII over a descriptor). Read and write errors raise a QNException
// named "QNFileHandleException" with the system error number. Not safe for concurrent use.
class QNFileHandle final {
public:
    enum class Mode { Read, ReadWrite };

    // Opens an existing file; raises when it cannot be opened.
    QNFileHandle(const std::string& path, Mode mode);
    ~QNFileHandle();
    QNFileHandle(QNFileHandle&& other) noexcept;
    QNFileHandle& operator=(QNFileHandle&&) = delete;
    QNFileHandle(const QNFileHandle&) = delete;
    QNFileHandle& operator=(const QNFileHandle&) = delete;

    std::int64_t offsetInFile() const;
    void seekToFileOffset(std::int64_t offset);
    // Moves to the end and returns that offset.
    std::int64_t seekToEndOfFile();
    // Up to `length` bytes from the current position (fewer at the end of the file).
    QNBytes readDataOfLength(std::size_t length);
    void writeData(const QNBytes& data);
    void writeData(const std::uint8_t* data, std::size_t size);
    void truncateFileAtOffset(std::int64_t offset);
    void synchronizeFile();
    int fileDescriptor() const { return m_fd; }

private:
    [[noreturn]] void fail(const char* operation) const;

    int m_fd = -1;
    std::string m_path;
};
