#pragma once
#include <string>
#include <string_view>
#include <vector>

// The list of everything an application folder holds, as the update signer records it and the
// updater checks it: each folder, each file with its SHA-256 digest, and each symbolic link with
// its target, by path relative to the application folder, sorted by path. The manifest and its
// signature (kManifestPath, kSignaturePath) are not listed. Safe from any thread.
//
// Text form, UTF-8, one entry a line, fields separated by a tab:
//   vellum-update-manifest 1
//   D <tab> - <tab> bin
//   F <tab> <64 hex digits> <tab> bin/vellumDesktop
//   L <tab> <relative target> <tab> lib/libfoo.so
class UpdateManifest final {
public:
    struct Entry {
        char kind = 'F'; // 'D' folder, 'F' file, 'L' symbolic link
        std::string value; // "-" for a folder, the digest of a file, the target of a link
        std::string path;
        bool operator==(const Entry&) const = default;
    };

    // Lists the folder. Raises "QNInvalidParam" when it holds something no update may carry:
    // a name with a tab, line break or "..", a link whose target is absolute or leads out of the
    // folder, a device, socket or pipe, or more than kMaxEntries entries. With `skipLibrary`
    // the top-level library folder (Vellum/) is left out (the signer's view of a built folder).
    static UpdateManifest FromFolder(const std::string& folder, bool skipLibrary);
    // Reads the text form. Raises "QNInvalidParam" for any line that is not a well-formed entry,
    // for unsafe paths or link targets, entries under the library folder, and entries out of order.
    static UpdateManifest Parse(std::string_view text);
    std::string Serialize() const;

    // What differs from the other (expected) manifest, e.g. "missing file bin/x"; "" when equal.
    std::string DifferenceFrom(const UpdateManifest& expected) const;

    // Writes the folder's manifest and its signature with the private key (base16).
    static void WriteSigned(const std::string& folder, const std::string& privateKey);

    const std::vector<Entry>& entries() const { return m_entries; }

    static constexpr const char* kManifestPath = "Resources/update-manifest";
    static constexpr const char* kSignaturePath = "Resources/update-manifest.sig";
    static constexpr const char* kLibraryFolder = "Vellum";
    static constexpr std::size_t kMaxEntries = 200000;
    static constexpr std::size_t kMaxManifestBytes = 32u * 1024u * 1024u;

private:
    std::vector<Entry> m_entries;
};
