#pragma once
#include <string>
#include <vector>

// Tells whether entries of one folder were added, removed or renamed since it was last asked,
// from the kernel's change notices (inotify): a look costs no listing of the folder. Changes to
// the names it is told to ignore (a database's journal beside it) do not count. Main thread only.
class FolderEntryWatch final {
public:
    // Starts watching; valid() is false when the folder cannot be watched (missing, no notices).
    FolderEntryWatch(const std::string& folder, std::vector<std::string> ignoredNames);
    ~FolderEntryWatch();
    FolderEntryWatch(const FolderEntryWatch&) = delete;
    FolderEntryWatch& operator=(const FolderEntryWatch&) = delete;

    bool valid() const { return m_fd >= 0 && m_watch >= 0; }
    // Whether an entry that counts changed since the last call (or since the start). Also true when
    // notices were lost or the folder itself went away, and always once the watch is invalid.
    bool changed();

private:
    int m_fd = -1;
    int m_watch = -1;
    bool m_lost = false;
    std::vector<std::string> m_ignored;
};
