/*
 * Answers whether a folder's entries changed by draining an inotify descriptor when asked, without
 * a thread or callback. The constructor opens the descriptor and adds the watch; changed() reads
 * what has queued up since the last call and passes over ignored names. When the watch could not
 * be set up, the answer is true, so a change is not missed.
 */
#include "window/FolderEntryWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// Writing to an existing file is not among these events. IN_ONLYDIR makes adding the watch fail if
// the path is not a directory.
constexpr std::uint32_t kEntryEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

FolderEntryWatch::FolderEntryWatch(const std::string& folder, std::vector<std::string> ignoredNames)
    : m_ignored(std::move(ignoredNames))
{
    // Non-blocking, so that the read loop in changed() ends when the queue is empty instead of
    // waiting for the next change.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0 && !folder.empty())
        m_watch = ::inotify_add_watch(m_fd, folder.c_str(), kEntryEvents);
}

FolderEntryWatch::~FolderEntryWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FolderEntryWatch::changed()
{
    if (!valid() || m_lost)
        return true;
    // The kernel queues a notice before the call that changed the folder returns, so everything
    // done before this call is read here.
    bool counted = false;
    alignas(inotify_event) char buffer[16384];
    // Reads on even after a change is found: a notice left in the queue would be reported again by
    // the next call.
    for (;;) {
        const ssize_t size = ::read(m_fd, buffer, sizeof buffer);
        if (size <= 0)
            break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= size;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            // Advances before the event is judged, so that the continue below moves on to the next
            // one.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            if (event.mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
                // Notices were dropped, or the folder is no longer the one watched.
                m_lost = (event.mask & IN_Q_OVERFLOW) == 0;
                counted = true;
                continue;
            }
            // event.len includes the null bytes that pad the name: "a.db" may come with a length
            // of 16, and strnlen cuts it to 4 so that it can equal an ignored name.
            const std::string_view entry(name, event.len ? ::strnlen(name, event.len) : 0);
            if (std::find(m_ignored.begin(), m_ignored.end(), entry) == m_ignored.end())
                counted = true;
        }
    }
    return counted;
}
