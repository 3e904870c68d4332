#include "library/DebugModeNotice.h"

#include "library/LibraryStartup.h"
#include "common/QNBundle.h"
#include "common/VellumConfigFile.h"

std::optional<std::string> DebugModeNotice::Text()
{
    // The marker counts before start-up has turned it into the setting.
    if (!VellumConfigFile().IsDebugMode() && !LibraryStartup::HasDebugMarker())
        return std::nullopt;
    // The English text stands in when the strings table lacks the key: the notice is never lost.
    return QNBundle::mainBundle()->localizedString("VLTitleDebugMode",
                                                   std::string("Debug mode: staging server over plain HTTP"));
}

std::string DebugModeNotice::WindowTitle(const std::string& appName)
{
    const auto notice = Text();
    return notice ? appName + " \u2014 " + *notice : appName;
}
