/*
 * Reads a zip archive once from front to back, checking each entry's name, type and link target
 * and charging its data to a budget. Unpack gives this pass a libarchive disk writer, then closes
 * the writer and normalises the modes of the top-level names it collected. Measure runs the same
 * pass without a writer, just for the totals. Failures are thrown as exceptions, and entries
 * written before one stay in the destination.
 */
#include "update/ArchiveUnpacker.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "common/QNException.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void refuse(const std::string& reason)
{
    throw QNException(QNExceptionName::kInvalidParam, 0, reason);
}

std::string errorOf(archive* handle)
{
    // libarchive returns null when it recorded no error, and a std::string must not be built from
    // null.
    const char* text = archive_error_string(handle);
    return text ? text : "unknown error";
}

struct ReaderFree {
    void operator()(archive* handle) const { archive_read_free(handle); }
};
// The result of the free is dropped here, which is why Unpack closes the writer itself and checks
// that.
struct WriterFree {
    void operator()(archive* handle) const { archive_write_free(handle); }
};
using Reader = std::unique_ptr<archive, ReaderFree>;
using Writer = std::unique_ptr<archive, WriterFree>;

// Keeps empty parts, so "a//b" gives "a", "" and "b", and checkedPath can refuse them. Even an
// empty text gives one part, so front() is valid on every result. The parts are views into the
// caller's text.
std::vector<std::string_view> split(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('/', start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// The entry's path as components; a folder's one trailing "/" is allowed.
std::vector<std::string_view> checkedPath(const char* raw, const std::string& topFolder)
{
    if (!raw || !*raw)
        refuse("an archive entry has no usable name");
    std::string_view path(raw);
    // Just one slash is removed: "app/" becomes "app", while "app//" keeps an empty last part and
    // is refused below. An absolute path is refused the same way, through its empty first part.
    if (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto parts = split(path);
    for (const auto part : parts) {
        if (part.empty() || part == "." || part == "..")
            refuse("unsafe path in the update archive: " + std::string(raw));
    }
    if (!topFolder.empty() && parts.front() != topFolder)
        refuse("archive entry outside the application folder: " + std::string(raw));
    return parts;
}

// A link target must be relative and, read from the link's own folder, never leave the
// application folder (the archive, when there is none).
void checkLinkTarget(std::vector<std::string_view> folders, const char* target, const std::string& topFolder,
                     const std::string& linkPath)
{
    if (!target || !*target || *target == '/')
        refuse("link leaves the application folder: " + linkPath);
    // Drops the link's own name, since a target is resolved from the folder that holds the link.
    // The list is a by-value copy, so the caller's parts stay intact.
    folders.pop_back();
    const std::size_t minimumDepth = topFolder.empty() ? 0 : 1;
    for (const auto part : split(target)) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // Checked at each step, so a target that leaves and comes back is refused too. With
            // top folder "app", the link "app/lib/x" starts at depth 2: "../y" drops to 1 and
            // passes, while the second ".." of "../../y" meets the minimum of 1 and is refused.
            if (folders.size() <= minimumDepth)
                refuse("link leaves the application folder: " + linkPath);
            folders.pop_back();
        } else {
            folders.push_back(part);
        }
    }
}

// The archive's own permission bits decide only between program and plain file: one execute bit
// for anybody is enough for kProgramMode.
mode_t normalisedMode(mode_t type, mode_t mode)
{
    if (type == AE_IFDIR)
        return ArchiveUnpacker::kFolderMode;
    return (mode & 0111) != 0 ? ArchiveUnpacker::kProgramMode : ArchiveUnpacker::kFileMode;
}

// The one pass over an archive: checks every entry, counts it against the budget and, with a
// writer, puts it under `root`.
ArchiveUnpacker::Totals run(const std::string& archivePath, archive* writer, const std::string& root,
                            const std::string& topFolder, const ArchiveUnpacker::Budget& budget,
                            std::set<std::string>* topNames)
{
    Reader reader(archive_read_new());
    if (!reader)
        refuse("cannot read archives");
    // Zip is the only format enabled, so other formats libarchive knows are not recognised.
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK)
        refuse("the update archive cannot be read: " + errorOf(reader.get()));

    ArchiveUnpacker::Totals totals;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // Even a warning from the reader ends the run, whereas the writer's warnings are tolerated
        // below.
        if (status != ARCHIVE_OK)
            refuse("the update archive is damaged: " + errorOf(reader.get()));
        // Counted before the entry is looked at, so folders and links count too. A limit of 2
        // accepts two entries and refuses the third.
        if (++totals.entries > budget.maxEntries)
            refuse("the update archive holds more than " + std::to_string(budget.maxEntries) + " entries");

        const char* rawPath = archive_entry_pathname(entry);
        const auto parts = checkedPath(rawPath, topFolder);
        // An own copy, because the entry's stored name is replaced before the later messages use
        // it.
        const std::string path(rawPath);
        const mode_t type = archive_entry_filetype(entry);
        // Tested apart from the type, since a hard link entry can carry the type of a regular
        // file.
        if (archive_entry_hardlink(entry))
            refuse("hard link in the update archive: " + path);
        if (type == AE_IFLNK)
            checkLinkTarget(parts, archive_entry_symlink(entry), topFolder, path);
        else if (type != AE_IFREG && type != AE_IFDIR)
            refuse("not a file, folder or link: " + path);
        // Refuses on the declared size before a file is created; the size may be missing or wrong,
        // so the data loop counts again. totals.bytes never exceeds maxBytes, so the subtraction
        // cannot wrap: with 60 of 100 bytes used, a declared 40 passes and 41 is refused.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0 &&
            static_cast<std::uint64_t>(archive_entry_size(entry)) > budget.maxBytes - totals.bytes)
            refuse("the update archive unpacks to more than " + std::to_string(budget.maxBytes) + " bytes");

        if (writer) {
            // Must come before the new pathname is set, because the parts are views into the
            // entry's old name.
            if (topNames)
                topNames->insert(std::string(parts.front()));
            archive_entry_set_pathname(entry, (root + "/" + path).c_str());
            if (type != AE_IFLNK)
                archive_entry_set_perm(entry, normalisedMode(type, archive_entry_perm(entry)));
            // ACLs, extended attributes and file flags from the archive are removed so that they
            // are not applied to the unpacked files.
            archive_entry_acl_clear(entry);
            archive_entry_xattr_clear(entry);
            archive_entry_set_fflags(entry, 0, 0);
            // libarchive's codes grow more negative with severity, so values below ARCHIVE_WARN
            // are real failures.
            if (archive_write_header(writer, entry) < ARCHIVE_WARN)
                refuse("cannot unpack " + path + ": " + errorOf(writer));
        }

        // Data is charged by how far it reaches into the file, so a jump ahead costs as much as
        // the bytes it skips, and the budget is checked before anything is written.
        std::uint64_t extent = 0;
        for (;;) {
            const void* block = nullptr;
            std::size_t size = 0;
            la_int64_t offset = 0;
            const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
            if (read == ARCHIVE_EOF)
                break;
            if (read != ARCHIVE_OK || offset < 0)
                refuse("the update archive is damaged at " + path + ": " + errorOf(reader.get()));
            const std::uint64_t end = static_cast<std::uint64_t>(offset) + size;
            // A block that ends within the extent already charged costs nothing more. A first
            // block of 10 bytes at offset 0 charges 10; a second of 10 bytes at offset 100 ends at
            // 110 and charges another 100.
            if (end > extent) {
                if (end - extent > budget.maxBytes - totals.bytes)
                    refuse("the update archive unpacks to more than " + std::to_string(budget.maxBytes) + " bytes");
                totals.bytes += end - extent;
                extent = end;
            }
            if (writer && archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN)
                refuse("cannot unpack " + path + ": " + errorOf(writer));
        }
        // Finishing the entry can still report a failure that no data block showed.
        if (writer && archive_write_finish_entry(writer) < ARCHIVE_WARN)
            refuse("cannot unpack " + path + ": " + errorOf(writer));
    }
    return totals;
}

} // namespace

ArchiveUnpacker::Totals ArchiveUnpacker::Unpack(const std::string& archivePath, const std::string& destination,
                                                const std::string& topFolder, const Budget& budget)
{
    // libarchive refuses to write through a link on the way; the destination's own path must
    // therefore be free of links.
    char resolved[PATH_MAX];
    // realpath also needs the destination to exist, so a missing folder is refused here.
    if (!::realpath(destination.c_str(), resolved))
        refuse("cannot unpack into " + destination + ": " + std::strerror(errno));
    const std::string root(resolved);

    Writer writer(archive_write_disk_new());
    if (!writer)
        refuse("cannot unpack archives");
    // ARCHIVE_EXTRACT_PERM applies the modes set in run exactly, without the process's umask.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    std::set<std::string> topNames;
    const Totals totals = run(archivePath, writer.get(), root, topFolder, budget, &topNames);
    // libarchive puts off some folder modes and times until the close, so this has to happen
    // before NormaliseModes or it could undo that work.
    if (archive_write_close(writer.get()) < ARCHIVE_WARN)
        refuse("cannot unpack the update archive: " + errorOf(writer.get()));
    // Folders made on the way for a deeper entry got the default mode.
    for (const auto& name : topNames)
        NormaliseModes(root + "/" + name);
    return totals;
}

ArchiveUnpacker::Totals ArchiveUnpacker::Measure(const std::string& archivePath)
{
    // The largest possible limits mean the budget refuses nothing, and the empty top folder
    // accepts any first component. The data is still read in full, so damage raises here as well.
    return run(archivePath, nullptr, {}, {}, {UINT64_MAX, UINT64_MAX}, nullptr);
}

void ArchiveUnpacker::NormaliseModes(const std::string& folder)
{
    auto normalise = [](const fs::path& path) {
        struct stat info { };
        if (::lstat(path.c_str(), &info) != 0)
            refuse("cannot read " + path.string() + ": " + std::strerror(errno));
        // chmod follows links, so it would change the target instead of the link.
        if (S_ISLNK(info.st_mode))
            return;
        const mode_t mode = S_ISDIR(info.st_mode) ? kFolderMode : (info.st_mode & 0111) ? kProgramMode : kFileMode;
        // The mask 07777 includes the set-user-ID, set-group-ID and sticky bits, so a stray one
        // also causes a chmod.
        if ((info.st_mode & 07777) != mode && ::chmod(path.c_str(), mode) != 0)
            refuse("cannot set the mode of " + path.string() + ": " + std::strerror(errno));
    };
    // When lstat fails here, the call to normalise below meets the same error and reports it.
    struct stat info { };
    if (::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        return; // a link is never followed
    normalise(folder);
    std::error_code error;
    // The iterator does not enter linked folders by default. It descends on increment, so each
    // folder gets its mode before it is opened.
    for (fs::recursive_directory_iterator it(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        normalise(it->path());
    // An error ends the loop just as reaching the end does, so without this check a partial walk
    // would pass as complete.
    if (error)
        refuse("cannot read " + folder + ": " + error.message());
}
