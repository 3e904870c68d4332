/*
 * Receives a download into a temporary file beside its destination and renames it into place only
 * after the body passes its checks, so the final path never shows a partial download. The order is
 * open, begin, write for each chunk, then commit; begin may be called again to restart the body in
 * the same temporary file. Each step returns a Refusal on failure and nothing on success. Flushing
 * happens either inside commit or later through MakeDurable.
 */
#include "acquisition/DownloadTarget.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string systemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// Gives "." for "a.pdf", "/" for "/a.pdf" and "/x" for "/x/a.pdf".
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Best effort: a folder that cannot be opened or flushed is not reported to the caller.
void flushFolder(const std::string& folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

DownloadTarget::DownloadTarget(std::string finalPath, Limits limits, Flush flush)
    : m_finalPath(std::move(finalPath)), m_limits(limits), m_flush(flush)
{ }

DownloadTarget::~DownloadTarget()
{
    // Covers an abandoned download as well as a commit that failed at any step before the rename;
    // the final path is left alone.
    if (!m_committed)
        discard(false);
}

std::optional<DownloadTarget::Refusal> DownloadTarget::open()
{
    // The same folder as the final file, so the rename cannot cross file systems.
    std::string name = m_finalPath + ".download-XXXXXX";
    // mkostemp replaces the six X characters in place, so name holds the real path afterwards.
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
        return Refusal{systemError("cannot create", name), std::nullopt};
    m_tempPath = name;
    return std::nullopt;
}

// A negative announced size means the length is unknown, and maxBytes applies instead.
std::int64_t DownloadTarget::limit() const
{
    return m_announced >= 0 ? m_announced : m_limits.maxBytes;
}

std::optional<DownloadTarget::Refusal> DownloadTarget::begin(std::int64_t announced)
{
    m_announced = announced;
    m_received = 0;
    m_head.clear();
    if (m_fd < 0)
        return Refusal{"no file to write to", std::nullopt};
    // Truncating alone would keep the old write offset, and the next write would leave a gap of
    // zeros at the start.
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) < 0)
        return Refusal{systemError("cannot write", m_tempPath), std::nullopt};
    if (m_limits.maxBytes > 0 && announced > m_limits.maxBytes)
        return Refusal{"the server announces " + std::to_string(announced) + " bytes, more than the " +
                           std::to_string(m_limits.maxBytes) + " a download may hold",
                       std::nullopt};
    return std::nullopt;
}

std::optional<DownloadTarget::Refusal> DownloadTarget::write(const std::uint8_t* data, std::size_t size)
{
    if (m_fd < 0)
        return Refusal{"no file to write to", std::nullopt};
    const std::int64_t most = limit();
    // Checked before anything is written: with 1000 bytes announced and 900 received, a chunk of
    // 100 passes and one of 101 is refused.
    if (most > 0 && m_received + static_cast<std::int64_t>(size) > most)
        return Refusal{"the body is larger than " + std::to_string(most) + " bytes", std::nullopt};
    // The head fills across calls, so a signature split between two chunks is still seen whole by
    // commit.
    if (m_head.size() < kHeadBytes)
        m_head.append(reinterpret_cast<const char*>(data), std::min(size, kHeadBytes - m_head.size()));
    // write may accept only part of the buffer, so the loop continues from done; an interrupted
    // call is repeated.
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(m_fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Refusal{systemError("cannot write", m_tempPath), std::nullopt};
        done += static_cast<std::size_t>(n);
    }
    m_received += static_cast<std::int64_t>(size);
    return std::nullopt;
}

std::optional<DownloadTarget::Refusal> DownloadTarget::commit()
{
    if (m_fd < 0)
        return Refusal{"no file to write to", std::nullopt};
    // A connection that closes early is caught here; without an announced size this cannot be
    // checked.
    if (m_announced >= 0 && m_received != m_announced)
        return Refusal{"the body ended after " + std::to_string(m_received) + " of " + std::to_string(m_announced) +
                           " announced bytes",
                       std::nullopt};
    // The signature must stand at offset 0. The refusal carries the head up to its first NUL,
    // which lets the caller see what arrived instead.
    if (m_limits.pdfHeader && m_head.rfind("%PDF", 0) != 0)
        return Refusal{"the body is not a PDF file", m_head.substr(0, m_head.find('\0'))};
    if (m_flush == Flush::InCommit && ::fsync(m_fd) != 0)
        return Refusal{systemError("cannot write", m_tempPath), std::nullopt};
    const int fd = m_fd;
    // Cleared before close, so that discard does not close the same descriptor again if close
    // reports an error.
    m_fd = -1;
    if (::close(fd) != 0)
        return Refusal{systemError("cannot write", m_tempPath), std::nullopt};
    if (std::rename(m_tempPath.c_str(), m_finalPath.c_str()) != 0)
        return Refusal{systemError("cannot rename to", m_finalPath), std::nullopt};
    // Set only once the rename has succeeded; from here the destructor leaves the files alone.
    m_committed = true;
    // The rename is durable only once the folder is on disk too.
    if (m_flush == Flush::InCommit)
        flushFolder(folderOf(m_finalPath));
    return std::nullopt;
}

// Flushes files already under their final names, stopping at the first failure. Folders are
// flushed last and once each, so two files in one folder cost a single folder flush.
std::optional<std::string> DownloadTarget::MakeDurable(const std::vector<std::string>& paths)
{
    std::vector<std::string> folders;
    for (const auto& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            // The message is built before close, which could overwrite errno.
            const std::string failure = systemError("cannot write", path);
            if (fd >= 0)
                ::close(fd);
            return failure;
        }
        ::close(fd);
        const std::string folder = folderOf(path);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const auto& folder : folders)
        flushFolder(folder);
    return std::nullopt;
}

// Can be called repeatedly, and after a commit: the temporary name is gone by then and its unlink
// simply fails. Passing true also removes the file at the final path.
void DownloadTarget::discard(bool alsoFinal)
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
    if (alsoFinal)
        ::unlink(m_finalPath.c_str());
}
