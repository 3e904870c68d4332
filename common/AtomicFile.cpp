#include "common/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/QNUtilFile.h"
#include "common/UniqueFd.h"
#include "common/WriteAll.h"

namespace {

std::string folderOf(const std::string& path)
{
    const std::string folder = QNUtil::deletingLastPathComponent(path);
    return folder.empty() ? std::string(".") : folder;
}

// Removes the temporary file without losing the errno of what went wrong before.
void discard(const std::string& temporary)
{
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
}

} // namespace

std::optional<std::string> AtomicFile::WriteBeside(const std::string& path, std::string_view bytes, mode_t mode)
{
    std::string temporary = folderOf(path) + "/." + QNUtil::lastPathComponent(path) + ".XXXXXX";
    UniqueFd fd(::mkstemp(temporary.data()));
    if (!fd)
        return std::nullopt;
    const bool written =
        ::fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), bytes.data(), bytes.size()) && ::fsync(fd.get()) == 0;
    // A failed close can be the first report of a failed write.
    if (!written || ::close(fd.release()) != 0) {
        discard(temporary);
        return std::nullopt;
    }
    return temporary;
}

void AtomicFile::SyncFolderOf(const std::string& path)
{
    // The new name lasts through a crash only once the folder holding it is on disk.
    UniqueFd folder(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder)
        ::fsync(folder.get());
}

bool AtomicFile::Replace(const std::string& path, std::string_view bytes, std::optional<mode_t> mode)
{
    if (!mode) {
        struct stat old { };
        if (::stat(path.c_str(), &old) == 0) {
            mode = old.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0644 & ~mask;
        }
    }
    const auto temporary = WriteBeside(path, bytes, *mode);
    if (!temporary)
        return false;
    if (::rename(temporary->c_str(), path.c_str()) != 0) {
        discard(*temporary);
        return false;
    }
    SyncFolderOf(path);
    return true;
}

AtomicFile::Created AtomicFile::CreateOnce(const std::string& path, std::string_view bytes, mode_t mode)
{
    const auto temporary = WriteBeside(path, bytes, mode);
    if (!temporary)
        return Created::Failed;
    // link, unlike rename, refuses to replace a name that exists (also a dangling link).
    const bool linked = ::link(temporary->c_str(), path.c_str()) == 0;
    discard(*temporary);
    if (!linked)
        return errno == EEXIST ? Created::Exists : Created::Failed;
    SyncFolderOf(path);
    return Created::Written;
}
