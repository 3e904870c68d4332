/*
 * Takes a snapshot of a file's metadata and compares two snapshots field by field; content is not
 * looked at.
 */
#include "common/FileStamp.h"

std::optional<FileStamp> FileStamp::Of(const std::string& path)
{
    struct stat info { };
    // Any lstat failure gives nullopt, for instance a folder that may not be searched, not just a
    // missing file.
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileStamp(info);
}

FileStamp::FileStamp(const struct stat& info)
    : m_device(info.st_dev),
      m_inode(info.st_ino),
      m_size(info.st_size),
      m_modified(info.st_mtim),
      m_changed(info.st_ctim)
{ }

bool FileStamp::operator==(const FileStamp& other) const
{
    return m_device == other.m_device && m_inode == other.m_inode && m_size == other.m_size &&
           m_modified.tv_sec == other.m_modified.tv_sec && m_modified.tv_nsec == other.m_modified.tv_nsec &&
           m_changed.tv_sec == other.m_changed.tv_sec && m_changed.tv_nsec == other.m_changed.tv_nsec;
}
