#pragma once
#include <optional>
#include <string>

#include "QNProgress.h"

// Fetches, unpacks, verifies and installs a new version of the application folder. Waits for
// the network and the disk: run it on a worker thread (report progress with inMainThread = true)
// or during start-up on the main thread (inMainThread = false). Paths never pass through a shell.
class UpdateInstaller final {
public:
    // A verified new application folder, waiting in a private temporary folder.
    struct Prepared {
        std::string workFolder;     // the private temporary folder (archive and unpacked files)
        std::string newApplication; // workFolder + the running application folder's name
    };
    struct Preparation {
        std::optional<Prepared> prepared; // set when the update may be installed
        std::string refusal;              // why not, otherwise (for the log; nothing is installed)
    };

    // Downloads the archive at `downloadURL` (progress 20-50 "VLUpdating", 50 "VLUpdateSave"),
    // unpacks it (70 "VLUpdateUnzip") and verifies the folder `appFolderName` in it against
    // `publicKey` (base16 Ed25519, CustomFile "UpdatePublicKey"). An archive that fails to
    // unpack or to verify is removed and refused. Raises "QNEXHttpException" (code = status)
    // or "QNURLConnectException" when the download fails, "VellumDesktopException" when no
    // temporary folder can be made.
    static Preparation Prepare(const std::string& downloadURL, const std::string& appFolderName,
                               const std::string& publicKey, QNProgress::IControl* progress, bool inMainThread);

    // Puts the prepared version in place of the application folder at `appPath`: each of its
    // top-level parts replaces the installed one (moved in whole, so a running program keeps
    // its open files), and the library folder Vellum/ is never touched. Afterwards the
    // prepared files are removed. Raises "VellumDesktopException" when it fails, after putting
    // the installed parts back.
    static void Install(const Prepared& prepared, const std::string& appPath);

    // Removes the prepared files without installing them.
    static void Discard(const Prepared& prepared);

    // Archives larger than this are refused while downloading.
    static constexpr std::int64_t kMaxArchiveBytes = 2LL * 1024 * 1024 * 1024;
    static constexpr const char* kArchiveName = "update.zip";
};
