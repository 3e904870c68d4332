#pragma once
#include <optional>
#include <string>
#include <sys/stat.h>

// What tells one state of a file from another without reading it: device, inode, size and the
// modification and change times. A file replaced by a rename is another inode; one written in
// place or given other permissions has a later change time (the file system's clock ticks coarsely,
// so two changes within one tick that keep the size look alike). Used to read a small file again
// only when it changed.
class FileStamp final {
public:
    // The stamp of the file at `path` (a link is not followed), or nullopt when there is none.
    static std::optional<FileStamp> Of(const std::string& path);
    // The stamp of what fstat or lstat told.
    explicit FileStamp(const struct stat& info);

    bool operator==(const FileStamp& other) const;
    bool operator!=(const FileStamp& other) const { return !(*this == other); }

private:
    dev_t m_device;
    ino_t m_inode;
    off_t m_size;
    timespec m_modified;
    timespec m_changed;
};
