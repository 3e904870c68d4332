/*
 * Gathers the facts about the library from its identity database, configuration and path helpers
 * into one value.
 */
#include "library/LibraryDescription.h"

#include "library/DebugModeNotice.h"
#include "library/LibraryStartup.h"
#include "protocol/VLOperation.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDBUtil.h"
#include "common/VellumUtilPath.h"

namespace VellumLibrary {

LibraryDescription LibraryDescription::Current()
{
    LibraryStartup::Run();
    VellumDBUtil identity;
    identity.GetIdentityDBData();
    // Run can itself write the debug_mode setting, so the mode is asked for only after it; scheme
    // and server location both follow from it.
    const bool debug = VellumConfigFile().IsDebugMode();
    return {*VellumUtil::GetDirPath(VellumUtil::RootDir), identity.libraryId.value_or(""), identity.userId.value_or(""),
            (debug ? "http://" : "https://") + VLOperation::getServerLocation(debug), DebugModeNotice::Text()};
}

} // namespace VellumLibrary
