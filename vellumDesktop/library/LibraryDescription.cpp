#include "LibraryDescription.h"

#include "DebugModeNotice.h"
#include "LibraryStartup.h"
#include "VLOperation.h"
#include "VellumConfigFile.h"
#include "VellumDBUtil.h"
#include "VellumUtilPath.h"

namespace VellumLibrary {

LibraryDescription LibraryDescription::Current()
{
    LibraryStartup::Run();
    VellumDBUtil identity;
    identity.GetIdentityDBData();
    const bool debug = VellumConfigFile().IsDebugMode();
    return {*VellumUtil::GetDirPath(VellumUtil::RootDir), identity.libraryId.value_or(""),
            identity.userId.value_or(""), (debug ? "http://" : "https://") + VLOperation::getServerLocation(debug),
            DebugModeNotice::Text()};
}

} // namespace VellumLibrary
