/*
 * Gives file access through one descriptor and a position that the object keeps itself. Opening
 * closes the previous file and starts at 0; reads and writes then pass the position to pread and
 * pwrite and move it on by the bytes done. Checking, removing and copying work on paths and leave
 * the open file's state alone.
 */
#include "QNPdfLib/posix/FileIO_Imp.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QNPdfLib/Exception.h"
#include "QNPdfLib/PdfCodec.h"

namespace QNPdfLib {

namespace fs = std::filesystem;

FileIO_Imp::~FileIO_Imp()
{
    close();
}

bool FileIO_Imp::exist(const std::string& path)
{
    // stat follows symbolic links, so a link to a missing target counts as absent, and a directory
    // counts as present.
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0;
}

void FileIO_Imp::remove(const std::string& path)
{
    std::error_code error;
    // The link itself is examined, not its target, so a dangling link is removed too. A missing
    // path is no error.
    if (!fs::exists(fs::symlink_status(path, error))) {
        return;
    }
    fs::remove_all(path, error);
    if (error) {
        QNPDF_THROW("remove file", StringFormat("%s : '%s'", error.message().c_str(), path.c_str()));
    }
}

void FileIO_Imp::copy(const std::string& source, const std::string& destination, bool overwrite)
{
    // Clearing the destination first keeps an old directory's contents from mixing with the copied
    // tree. Without overwrite, a file already there makes the copy fail.
    if (overwrite) {
        remove(destination);
    }
    std::error_code error;
    fs::copy(source, destination, fs::copy_options::recursive, error);
    if (error) {
        QNPDF_THROW("copy file",
                    StringFormat("%s : '%s' to '%s'", error.message().c_str(), source.c_str(), destination.c_str()));
    }
}

void FileIO_Imp::open(const std::string& path, AccessType access, bool create)
{
    close();
    int flags = (access == ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    // Creating implies read-write and empties an existing file, whatever access was asked for.
    if (create) {
        flags = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC;
    }
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        // Saved at once, since building the message may change errno.
        const int error = errno;
        QNPDF_THROW("open file", StringFormat("%d: %s\n'%s'", error, std::strerror(error), path.c_str()));
    }
    m_fd = fd;
    m_position = 0;
}

void FileIO_Imp::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_position = 0;
}

std::uint32_t FileIO_Imp::getFileSize()
{
    struct stat info { };
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0) {
        return 0;
    }
    // Positions are 32-bit: a larger file shows its first 4 GiB.
    return static_cast<std::uint32_t>(std::min<off_t>(info.st_size, 0xFFFFFFFF));
}

BinaryData FileIO_Imp::read(std::uint32_t count)
{
    const std::uint32_t fileSize = getFileSize();
    if (m_position >= fileSize || count == 0) {
        return {};
    }
    // Never allocate more than the file still holds, whatever the caller asks for.
    count = std::min(count, fileSize - m_position);
    // A file of 100 bytes at position 90 gives 10 bytes for a count of 50. The clamp also keeps
    // position plus count within 32 bits.
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[count]);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_fd, buffer.get() + done, count - done, static_cast<off_t>(m_position) + done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // End of file or an error ends the loop, and the caller gets the bytes read so far.
        if (n <= 0) {
            break;
        }
        done += static_cast<std::uint32_t>(n);
    }
    m_position += done;
    return BinaryData(buffer.get(), done);
}

void FileIO_Imp::write(const BinaryData& buffer)
{
    std::uint32_t done = 0;
    // pwrite may take fewer bytes than offered, so the rest is offered again. The position moves
    // only once the whole buffer is written; after a throw it stands where it was.
    while (done < buffer.GetDataSize()) {
        const ssize_t n =
            ::pwrite(m_fd, buffer.GetData() + done, buffer.GetDataSize() - done, static_cast<off_t>(m_position) + done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int error = errno;
            QNPDF_THROW("write file", StringFormat("%d: %s", error, std::strerror(error)));
        }
        done += static_cast<std::uint32_t>(n);
    }
    m_position += done;
}

} // namespace QNPdfLib
