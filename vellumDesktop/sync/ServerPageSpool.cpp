/*
 * Stores byte strings as length-prefixed records in one file and plays them back in order. append
 * writes each record at m_size and forEach walks from offset 0 up to m_size. Both pass explicit
 * offsets to pwrite and pread, so a read pass never moves the place where the next append lands.
 */
#include "sync/ServerPageSpool.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/QNException.h"

namespace {

[[noreturn]] void raise(const char* what)
{
    // Copied first, because building the message text may change errno.
    const int error = errno;
    throw QNException(QNExceptionName::kOSError, error, std::string(what) + ": " + std::strerror(error));
}

} // namespace

ServerPageSpool::ServerPageSpool(const std::string& path)
{
    ::unlink(path.c_str());
    // O_EXCL fails on an existing name, so the unlink before it has to come first.
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_fd < 0)
        raise("the server's answers cannot be kept");
    ::unlink(path.c_str());
}

ServerPageSpool::~ServerPageSpool()
{
    ::close(m_fd);
}

void ServerPageSpool::append(const std::string& answer)
{
    // A length in front of each answer: 8 bytes, this machine's order (the file never leaves it).
    const std::uint64_t length = answer.size();
    std::string record(reinterpret_cast<const char*>(&length), sizeof length);
    record += answer;
    // pwrite may store only part of the record, so the loop resumes at the first unwritten byte.
    for (std::size_t written = 0; written < record.size();) {
        const ssize_t wrote =
            ::pwrite(m_fd, record.data() + written, record.size() - written, static_cast<off_t>(m_size + written));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            raise("the server's answers cannot be kept");
        written += static_cast<std::size_t>(wrote);
    }
    // Advanced only after the whole record is written: bytes of a failed append lie beyond m_size,
    // where forEach never reads and the next append overwrites them. A 5-byte answer moves it by
    // 13.
    m_size += record.size();
    ++m_count;
}

void ServerPageSpool::forEach(const std::function<void(const std::string& answer)>& take) const
{
    std::uint64_t offset = 0;
    std::string answer;
    while (offset < m_size) {
        std::uint64_t length = 0;
        readExactly(&length, sizeof length, offset);
        offset += sizeof length;
        // Checked before the resize, so a damaged length cannot trigger a huge allocation.
        if (length > m_size - offset) {
            errno = EIO;
            raise("the server's answers were cut short");
        }
        answer.resize(length);
        readExactly(answer.data(), length, offset);
        offset += length;
        take(answer);
    }
}

void ServerPageSpool::readExactly(void* buffer, std::size_t size, std::uint64_t offset) const
{
    auto* bytes = static_cast<char*>(buffer);
    for (std::size_t done = 0; done < size;) {
        const ssize_t got = ::pread(m_fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // End of file sets no errno, so raise needs one supplied.
            if (got == 0)
                errno = EIO;
            raise("the server's answers cannot be read back");
        }
        done += static_cast<std::size_t>(got);
    }
}
