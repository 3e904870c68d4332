/*
 * Wraps one POSIX file descriptor, opened by the constructor and closed by the destructor, with
 * reads and writes at the descriptor's current offset. Interrupted reads and writes are repeated
 * and partial ones continued; other failures go through fail, which throws QNException with errno
 * as its code.
 */
#include "common/QNFileHandle.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/QNException.h"

QNFileHandle::QNFileHandle(const std::string& path, Mode mode) : m_path(path)
{
    // No O_CREAT, so a missing file is an error in both modes.
    m_fd = ::open(path.c_str(), (mode == Mode::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (m_fd < 0)
        fail("open");
}

QNFileHandle::~QNFileHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QNFileHandle::QNFileHandle(QNFileHandle&& other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path))
{
    // Leaves the moved-from handle with nothing to close, so the descriptor is closed once.
    other.m_fd = -1;
}

void QNFileHandle::fail(const char* operation) const
{
    // Saved first, since building the message may change errno.
    const int error = errno;
    throw QNException(QNExceptionName::kFileHandle, error,
                      std::string(operation) + " failed: " + std::strerror(error) + " : " + m_path);
}

std::int64_t QNFileHandle::offsetInFile() const
{
    const off_t offset = ::lseek(m_fd, 0, SEEK_CUR);
    if (offset < 0)
        fail("lseek");
    return offset;
}

void QNFileHandle::seekToFileOffset(std::int64_t offset)
{
    if (::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        fail("lseek");
}

std::int64_t QNFileHandle::seekToEndOfFile()
{
    const off_t offset = ::lseek(m_fd, 0, SEEK_END);
    if (offset < 0)
        fail("lseek");
    return offset;
}

QNBytes QNFileHandle::readDataOfLength(std::size_t length)
{
    QNBytes out(length);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::read(m_fd, out.data() + got, length - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("read");
        // End of file: the result is shorter than asked, possibly empty, and no error.
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
}

void QNFileHandle::writeData(const QNBytes& data)
{
    writeData(data.data(), data.size());
}

void QNFileHandle::writeData(const std::uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, as retrying could loop forever.
        if (n <= 0)
            fail("write");
        done += static_cast<std::size_t>(n);
    }
}

void QNFileHandle::truncateFileAtOffset(std::int64_t offset)
{
    if (::ftruncate(m_fd, static_cast<off_t>(offset)) != 0)
        fail("ftruncate");
    // ftruncate leaves the offset alone, so it is moved to the new end for the next write.
    seekToFileOffset(offset);
}

void QNFileHandle::synchronizeFile()
{
    if (::fsync(m_fd) != 0)
        fail("fsync");
}
