/*
 * Ties the update steps to the running application's folder: Download prepares the offered archive
 * for it, and InstallAndRestart takes the prepared result, installs it there and launches the
 * helper.
 */
#include "update/SelfUpdate.h"

#include "common/CustomFile.h"
#include "common/QNUtilFile.h"
#include "update/RestartHelper.h"
#include "common/VellumUtilLayout.h"

UpdateInstaller::Preparation SelfUpdate::Download(const UpdateOffer& offer, QNProgress::IControl* progress,
                                                  bool inMainThread)
{
    std::string appPath = VellumUtil::GetApplicationFolder();
    // The folder name is taken from the last path component, so "/opt/app//" is first cut to
    // "/opt/app"; the size test keeps "/" from becoming empty.
    while (appPath.size() > 1 && appPath.back() == '/')
        appPath.pop_back();
    return UpdateInstaller::Prepare(offer.downloadURL, offer.signatureURL, QNUtil::lastPathComponent(appPath),
                                    CustomFile::GetUpdatePublicKey(), progress, inMainThread);
}

pid_t SelfUpdate::InstallAndRestart(const UpdateInstaller::Prepared& prepared,
                                    const std::vector<std::string>& arguments, pid_t waitFor)
{
    const std::string appPath = VellumUtil::GetApplicationFolder();
    // Must come before the helper's start: the helper and the program are both taken from appPath,
    // and an exception here means no helper is started.
    UpdateInstaller::Install(prepared, appPath);
    std::vector<std::string> command = {appPath + "/" + kProgramPath};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RestartHelper::Start(appPath, waitFor, command);
}
