#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "common/QNProgress.h"

// Fetches, checks, unpacks, verifies and installs a new version of the application folder. Waits for
// the network and the disk: run it on a worker thread (report progress with inMainThread = true)
// or during start-up on the main thread (inMainThread = false). Paths never pass through a shell.
class UpdateInstaller final {
public:
    // A verified new application folder, waiting in a private temporary folder.
    struct Prepared {
        std::string workFolder; // the private temporary folder (archive and unpacked files)
        std::string newApplication; // workFolder + the running application folder's name
    };
    struct Preparation {
        std::optional<Prepared> prepared; // set when the update may be installed
        std::string refusal; // why not, otherwise (for the log; nothing is installed)
    };

    // Fetches and checks the update, then unpacks and verifies it, in this order:
    //   1. both addresses must be https (nothing is fetched otherwise);
    //   2. the archive's signature file at `signatureURL` (SignatureURLFor(downloadURL) when
    //      empty) must carry a valid signature by `publicKey` (base16 Ed25519, CustomFile
    //      "UpdatePublicKey");
    //   3. the archive at `downloadURL` (progress 20-50 "VLUpdating", 50 "VLUpdateSave") must have
    //      the signed size and SHA-256 digest; only then is it unpacked (70 "VLUpdateUnzip"),
    //      within the signed unpacked size and entry count (at most kMaxUnpackedBytes and
    //      kMaxEntries), with normalised modes;
    //   4. the folder `appFolderName` in it must match its signed manifest (UpdateVerifier).
    // A refusal removes whatever was fetched or unpacked. Raises "QNEXHttpException" (code =
    // status) or "QNURLConnectException" when a download fails (a missing signature file is a
    // refusal), "VellumDesktopException" when no temporary folder can be made.
    static Preparation Prepare(const std::string& downloadURL, const std::string& signatureURL,
                               const std::string& appFolderName, const std::string& publicKey,
                               QNProgress::IControl* progress, bool inMainThread);

    // Whether an address is an https one (letter case of the scheme ignored): updates travel
    // only over https.
    static bool IsHttps(const std::string& url);

    // Where the signature file of an archive lies: its address with ".sig" added to the path
    // (before any query or fragment).
    static std::string SignatureURLFor(const std::string& downloadURL);

    // Puts the prepared version in place of the application folder at `appPath`: each of its
    // top-level parts replaces the installed one (moved in whole, so a running program keeps
    // its open files), and the library folder Vellum/ is never touched. Afterwards the
    // prepared files are removed. Raises "VellumDesktopException" when it fails, after putting
    // the installed parts back. `rename` moves each part aside and into place
    // (std::filesystem::rename when empty; a test passes one that fails on a chosen part).
    using Rename =
        std::function<void(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error)>;
    static void Install(const Prepared& prepared, const std::string& appPath, const Rename& rename = {});

    // Removes the prepared files without installing them.
    static void Discard(const Prepared& prepared);

    // Archives larger than this are refused whatever their signature says.
    static constexpr std::int64_t kMaxArchiveBytes = 2LL * 1024 * 1024 * 1024;
    // The most an archive may unpack to, whatever its signature says.
    static constexpr std::uint64_t kMaxUnpackedBytes = 4ULL * 1024 * 1024 * 1024;
    static constexpr std::uint64_t kMaxEntries = 200000;
    static constexpr const char* kArchiveName = "update.zip";
};
