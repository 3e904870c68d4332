/*
 * Builds a file under a temporary name and moves it into place only when complete. Bytes are added
 * with write or copyFrom, and commit then ends the writing and renames the file. If commit is not
 * reached or fails, the destructor removes the temporary file.
 */
#include "tools/weblibd/ServerTempFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

namespace weblibd {

ServerTempFile::ServerTempFile(const std::string& dataDir)
{
    const std::string folder = dataDir + "/tmp";
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    m_path = folder + "/weblibd-XXXXXX";
    // mkstemp replaces the X's inside m_path itself, so m_path then holds the real name.
    m_fd = ::mkstemp(m_path.data());
    if (m_fd < 0) {
        throw std::runtime_error("cannot create a temporary file in " + folder);
    }
}

ServerTempFile::~ServerTempFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (!m_committed) {
        ::unlink(m_path.c_str());
    }
}

void ServerTempFile::write(const char* data, std::size_t size)
{
    // ::write may take only part of the bytes, so the loop advances by what was written and
    // retries after a signal.
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw std::runtime_error("cannot write " + m_path);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void ServerTempFile::copyFrom(const std::string& source)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        throw std::runtime_error("cannot read " + source);
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(in);
            throw std::runtime_error("cannot read " + source);
        }
        if (n == 0) {
            break;
        }
        // write can throw, and `in` is a plain descriptor, so it is closed here before the
        // exception goes on.
        try {
            write(buffer, static_cast<std::size_t>(n));
        } catch (...) {
            ::close(in);
            throw;
        }
    }
    ::close(in);
}

void ServerTempFile::commit(const std::string& destination)
{
    // The data is flushed before the rename, so the destination name does not come to refer to
    // unwritten content.
    const bool synced = ::fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    // Keeps the destructor from closing the descriptor a second time, also when this method
    // throws.
    m_fd = -1;
    if (!synced || !closed || ::rename(m_path.c_str(), destination.c_str()) != 0) {
        throw std::runtime_error("cannot write " + destination);
    }
    m_committed = true;
}

} // namespace weblibd
