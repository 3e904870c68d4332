#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>

// Unpacks an update's zip archive (libarchive) into a folder, within a budget of bytes and
// entries, and only into that folder. Safe from any thread (nothing process-wide is changed).
//
// An archive is refused (QNException "QNInvalidParam", reason naming the entry) when it is not a
// zip archive or is damaged, or when an entry
//   - has an empty, absolute or ".." path, or lies outside `topFolder` (when one is given);
//   - is a symbolic link whose target is absolute or leads out of `topFolder` (or the archive),
//     a hard link, or anything but a folder, a file or a symbolic link;
//   - would take the unpacked file data beyond budget.maxBytes or the entries beyond
//     budget.maxEntries.
// Nothing beyond the budget is written; what was written before a refusal stays for the caller
// to remove. Owners, access lists and extended attributes in the archive are not restored, and
// modes are normalised: folders kFolderMode, files with any execute bit kProgramMode, other files
// kFileMode, so an archive cannot install anything writable by others or set-user-ID.
class ArchiveUnpacker final {
public:
    struct Budget {
        std::uint64_t maxBytes = 0;
        std::uint64_t maxEntries = 0;
    };
    struct Totals {
        std::uint64_t bytes = 0; // file data, as unpacked
        std::uint64_t entries = 0; // every entry of the archive
    };

    // Unpacks `archivePath` into the existing folder `destination`. Returns what was unpacked.
    static Totals Unpack(const std::string& archivePath, const std::string& destination, const std::string& topFolder,
                         const Budget& budget);

    // Reads the whole archive under the same rules without writing anything: what Unpack would
    // unpack (the signer's view of an archive).
    static Totals Measure(const std::string& archivePath);

    // Gives every folder and file under `folder` (links left alone, never followed) the
    // normalised mode. Raises "QNInvalidParam" when a mode cannot be set.
    static void NormaliseModes(const std::string& folder);

    static constexpr mode_t kFolderMode = 0755;
    static constexpr mode_t kProgramMode = 0755;
    static constexpr mode_t kFileMode = 0644;
};
