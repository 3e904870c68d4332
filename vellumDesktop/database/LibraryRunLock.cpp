/*
 * Serialises runs on a library with an exclusive flock on its lock file. The constructor first
 * tries without blocking; when the lock is held elsewhere it gives the notices and then blocks.
 * The destructor closes the descriptor, which frees the lock.
 */
#include "database/LibraryRunLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "common/QNException.h"
#include "common/QNUtilFile.h"
#include "common/VellumUtilPath.h"

namespace {

[[noreturn]] void raiseOS(const std::string& what)
{
    const int code = errno;
    throw QNException(QNExceptionName::kOSError, code, what + ": " + std::strerror(code));
}

std::function<void()>& waitNotice()
{
    static std::function<void()> notice;
    return notice;
}

} // namespace

void LibraryRunLock::SetWaitNotice(std::function<void()> notice)
{
    waitNotice() = std::move(notice);
}

std::string LibraryRunLock::LockPath(const std::string& configFolder)
{
    const std::string folder =
        configFolder.empty()
            ? VellumUtil::GetDirPath(VellumUtil::ConfigDir, true, QNUtil::createFileAttr(0700)).value_or("")
            : configFolder;
    return folder + "/run.lock";
}

LibraryRunLock::LibraryRunLock(const std::function<void()>& onWait, const std::string& configFolder)
{
    const std::string path = LockPath(configFolder);
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        raiseOS("Could not open " + path);
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return;
    // EWOULDBLOCK means the lock is held elsewhere; other errors end here. The descriptor is
    // closed by hand because a constructor that throws gets no destructor call.
    if (errno != EWOULDBLOCK) {
        ::close(m_fd);
        raiseOS("Could not lock " + path);
    }
    if (onWait)
        onWait();
    if (waitNotice())
        waitNotice()();
    int rc = 0;
    // A signal can interrupt the blocking wait, so EINTR starts it again; other errors leave the
    // loop with rc non-zero.
    while ((rc = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) { }
    if (rc != 0) {
        ::close(m_fd);
        raiseOS("Could not lock " + path);
    }
}

LibraryRunLock::~LibraryRunLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}
