/*
 * Maps a whole file into memory and serves reads and writes as copies from and to that mapping.
 * Opening first drops the previous mapping, and the members are set only once every step has
 * succeeded, so a failed open leaves the object closed. The position never exceeds the mapped
 * length, and the bounds arithmetic depends on that.
 */
#include "QNPdfLib/posix/MemoryMapFileIO_Imp.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QNPdfLib/Exception.h"
#include "QNPdfLib/PdfCodec.h"

namespace QNPdfLib {

MemoryMapFileIO_Imp::~MemoryMapFileIO_Imp()
{
    close();
}

void MemoryMapFileIO_Imp::open(const std::string& path)
{
    close();
    // A private mapping never writes back, so the file itself is only read: read-only files
    // open as well as writable ones.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        QNPDF_THROW("open file", StringFormat("%d: %s\n'%s'", error, std::strerror(error), path.c_str()));
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0 || info.st_size > static_cast<off_t>(0xFFFFFFFF)) {
        // Asking again tells a failed fstat from a file too large for 32-bit lengths. The code is
        // taken before the descriptor is closed, which could change errno.
        const int error = ::fstat(fd, &info) != 0 ? errno : EFBIG;
        ::close(fd);
        QNPDF_THROW("open file", StringFormat("%d: %s\n'%s'", error, std::strerror(error), path.c_str()));
    }
    const auto length = static_cast<std::uint32_t>(info.st_size);
    void* address = nullptr;
    if (length > 0) { // an empty file has nothing to map
        address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
        if (address == MAP_FAILED) {
            const int error = errno;
            ::close(fd);
            QNPDF_THROW("mmap", StringFormat("%d: %s", error, std::strerror(error)));
        }
    }
    m_fd = fd;
    m_address = static_cast<std::uint8_t*>(address);
    m_length = length;
    m_position = 0;
}

void MemoryMapFileIO_Imp::close()
{
    // An empty file has a descriptor but no mapping, so the two are released independently.
    if (m_address) {
        ::munmap(m_address, m_length);
        m_address = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_length = 0;
    m_position = 0;
}

void MemoryMapFileIO_Imp::setFilePointer(std::uint32_t position)
{
    // The position just past the last byte is allowed; a read there gives no bytes.
    if (position > m_length) {
        QNPDF_THROW("MemoryMapFileIO_Imp::setFilePointer", "invlaid position value.");
    }
    m_position = position;
}

BinaryData MemoryMapFileIO_Imp::read(std::uint32_t count)
{
    // The subtraction cannot wrap because the position is at most the length. With length 100 and
    // position 90, a count of 50 gives 10.
    const std::uint32_t n = std::min(count, m_length - m_position);
    BinaryData bytes(m_address ? m_address + m_position : nullptr, n);
    m_position += n;
    return bytes;
}

void MemoryMapFileIO_Imp::write(const BinaryData& buffer)
{
    // The sum is taken in 64 bits: in 32 bits, 4294967290 + 10 would wrap to 4 and pass the test.
    // The mapping cannot grow, so a write that does not fit is refused whole.
    if (static_cast<std::uint64_t>(m_position) + buffer.GetDataSize() > m_length) {
        QNPDF_THROW("MemoryMapFileIO_Imp::write", "over max data size.");
    }
    if (buffer.GetDataSize() > 0) {
        std::memcpy(m_address + m_position, buffer.GetData(), buffer.GetDataSize());
    }
    m_position += buffer.GetDataSize();
}

} // namespace QNPdfLib
