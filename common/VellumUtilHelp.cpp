/*
 * Builds help addresses from the configured support and help links and opens the help page in a
 * browser. Each builder starts the query itself with "?", so the links are expected to come
 * without one.
 */
#include "common/VellumUtilHelp.h"

#include "common/CustomFile.h"
#include "common/QNBundle.h"
#include "common/QNUtilCodec.h"
#include "common/QNUtilFile.h"
#include "common/VellumUtilPath.h"

namespace VellumUtil {

std::string GetHelpURL(int helpId, const std::string& version)
{
    const std::string locale = QNBundle::mainBundle()->localizedString("Locale", std::nullopt);
    std::string url =
        CustomFile::GetSupportLinkURL() + "?help_id=" + std::to_string(helpId) + "&local=" + QNUtil::urlEnc(locale);
    if (!version.empty())
        url += "&ver=" + QNUtil::urlEnc(version);
    return url;
}

std::string GetHelpPageURL()
{
    // Only an absent help link falls back to the support link; a present but empty one is used.
    const std::string base = CustomFile::GetHelpUrl().value_or(CustomFile::GetSupportLinkURL());
    return base + "?ver=" + kAppVersion;
}

void openHelp()
{
    QNUtil::OpenURLWithBrowser(GetHelpPageURL(), "com.apple.Safari");
}

} // namespace VellumUtil
