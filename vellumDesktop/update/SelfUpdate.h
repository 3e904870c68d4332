#pragma once
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include "common/QNProgress.h"
#include "update/UpdateInstaller.h"
#include "update/UpdateOffer.h"

// The running application's update, in the order the offer panel drives it:
//   1. UpdateChecker::UpdateCheck() gives an offer (or nothing); unless offer.forced, ask the
//      user with offer.title/message/linkText and the two buttons;
//   2. Download(offer, progress, ...) fetches and verifies it; a refusal leaves the installed
//      version running (close the progress dialog and carry on);
//   3. after the user's "VLUpdateFinish" confirmation, InstallAndRestart(prepared, arguments)
//      installs it and starts the restart helper; then quit at once;
//      or Discard(prepared) to drop it.
// Waits for the network and the disk: call it from a worker thread (inMainThread = true) or
// during start-up before the window exists (inMainThread = false).
class SelfUpdate final {
public:
    // UpdateInstaller::Prepare of the offer's archive and signature file for the running
    // application folder (its name) with the signer key of the custom file ("UpdatePublicKey").
    // Raises as Prepare does when the download fails.
    static UpdateInstaller::Preparation Download(const UpdateOffer& offer, QNProgress::IControl* progress,
                                                 bool inMainThread);

    // Installs over the running application folder (its library folder kept) and starts the
    // new version's restart helper, which starts the new bin/vellumDesktop with `arguments`
    // once the process `waitFor` (this one, normally) has ended. Returns the helper's process
    // ID. Raises "VellumDesktopException" when the installation or the helper fails; a failed
    // installation leaves the installed version in place.
    static pid_t InstallAndRestart(const UpdateInstaller::Prepared& prepared, const std::vector<std::string>& arguments,
                                   pid_t waitFor = ::getpid());

    static constexpr const char* kProgramPath = "bin/vellumDesktop";
};
