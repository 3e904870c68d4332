/*
 * Decides whether the user is offered an update. UpdateCheck claims the interval in the
 * configuration database, reads the library's identity and calls RunUpdate, which asks the server
 * and leaves it to MakeOffer to filter the answer and word the offer. UpdateCheck and RunUpdate
 * turn exceptions into a log line and nullopt, while ClaimCheck lets them through to its caller.
 */
#include "update/UpdateChecker.h"

#include <charconv>

#include "update/AppVersion.h"
#include "common/CustomFile.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "common/QNUtilDate.h"
#include "common/StringResource.h"
#include "update/UpdateInstaller.h"
#include "common/VLLog.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDBUtil.h"
#include "database/VellumDB_Config.h"
#include "common/VellumServerUtil.h"
#include "common/VellumUtilPath.h"
#include "common/WebLibVocabulary.h"

namespace {

constexpr const char* kLastCheckFormat = "%Y-%m-%d %H:%M:%S"; // "yyyy-MM-dd HH:mm:ss", UTC

std::string localized(const char* key)
{
    return QNBundle::mainBundle()->localizedString(key, std::nullopt);
}

} // namespace

std::optional<UpdateOffer> UpdateChecker::UpdateCheck()
{
    try {
        const VellumConfigFile config;
        // Comes first so that, when no check is due, the identity data is not read and the server
        // is not asked.
        if (!ClaimCheck(VellumDBStartup::DefaultPaths().config, IntervalSetting(config), QNUtil::now()))
            return std::nullopt;
        VellumDBUtil identity;
        identity.GetIdentityDBData();
        // A library without an ID is passed on as an empty string instead of ending the check, and
        // an absent "update_same_ver" compares unequal to "1", so it counts as off.
        return RunUpdate(identity.libraryId.value_or(std::string()), InstalledVersion(),
                         config.GetConfigInfo("update_same_ver") == "1");
    } catch (const QNException& e) {
        VLLog::Write(VLLOG_LOCATION(), "update check skipped: " + e.reason());
        return std::nullopt;
    } catch (const std::exception& e) {
        VLLog::Write(VLLOG_LOCATION(), std::string("update check skipped: ") + e.what());
        return std::nullopt;
    }
}

bool UpdateChecker::ClaimCheck(const std::string& configDBPath, std::int64_t intervalSeconds, QNDate now)
{
    VellumDB_Config table(configDBPath);
    table.OpenContents_DB();
    table.CreateTable();
    // Kept for the write at the end: a row that exists is updated even when its value is empty or
    // unreadable, and a new one is inserted only when there is none.
    const auto row = table.SelectDataFromName(kLastCheckName);
    if (row && row->value && !row->value->empty()) {
        if (const auto last = QNUtil::parseUTC(*row->value, kLastCheckFormat)) {
            const std::int64_t elapsed = (now - *last).count();
            // The limit itself is not yet due: with an interval of 86400, a count of 86400 returns
            // false and 86401 goes on to claim the check.
            if (elapsed <= intervalSeconds)
                return false;
        }
    }
    const VellumDB_configtable record{kLastCheckName, QNUtil::formatUTC(now, kLastCheckFormat)};
    if (row)
        table.UpdateData(record);
    else
        table.InsertData(record);
    return true;
}

std::int64_t UpdateChecker::IntervalSetting(const VellumConfigFile& config)
{
    const std::string text = config.GetConfigInfo("update_interval").value_or(std::string());
    std::int64_t interval = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), interval);
    // An absent setting arrives as empty text, which from_chars reports as an error, and "12h"
    // stops before the end; both give the default. "0" is a valid number and is returned as it is.
    if (error != std::errc() || end != text.data() + text.size())
        return kDefaultInterval;
    return interval;
}

std::optional<UpdateOffer> UpdateChecker::RunUpdate(const std::string& libraryId, const std::string& installedVersion,
                                                    bool offerSameVersion)
{
    QNXmlDict answer;
    try {
        answer = VellumServerUtil::GetVersion(libraryId, CustomFile::GetCustomName().value_or(std::string()), true);
        // A server that answers with a failure status is treated like one that cannot be reached:
        // the exception is caught just below, logged with the server's description and turned into
        // nullopt.
        if (QNXmlString(answer, "Status") != WebLibStatus::kGetVersionOk)
            throw QNException(QNExceptionName::kDesktop, 0, VellumServerUtil::GetResponseDescription(answer));
    } catch (const QNException& e) {
        // A failed check is not the user's concern: start-up goes on with the installed version.
        VLLog::Write(VLLOG_LOCATION(), "update check failed: " + e.reason());
        return std::nullopt;
    } catch (const std::exception& e) {
        VLLog::Write(VLLOG_LOCATION(), std::string("update check failed: ") + e.what());
        return std::nullopt;
    }
    // Outside the try block, so an exception from MakeOffer reaches the caller; UpdateCheck
    // catches it with its own handlers.
    return MakeOffer(answer, installedVersion, offerSameVersion);
}

std::optional<UpdateOffer> UpdateChecker::MakeOffer(const QNXmlDict& answer, const std::string& installedVersion,
                                                    bool offerSameVersion)
{
    UpdateOffer offer;
    offer.offeredVersion = QNXmlString(answer, "Version");
    offer.installedVersion = installedVersion;
    offer.downloadURL = QNXmlString(answer, "DownloadURL");
    offer.referURL = QNXmlString(answer, "ReferURL");
    offer.signatureURL = QNXmlString(answer, "SignatureURL");
    if (offer.offeredVersion.empty() || offer.downloadURL.empty())
        return std::nullopt;
    // An update fetched in clear text is never offered: it could not be installed.
    if (!UpdateInstaller::IsHttps(offer.downloadURL) ||
        (!offer.signatureURL.empty() && !UpdateInstaller::IsHttps(offer.signatureURL))) {
        VLLog::Write(VLLOG_LOCATION(), "update offer ignored: not over https: " + offer.downloadURL);
        return std::nullopt;
    }
    const int order = AppVersion::Compare(offer.offeredVersion, installedVersion);
    // A negative order means the server's version is older than the installed one. With 2.0
    // installed, an offered 1.9 is dropped, 2.0 passes only with offerSameVersion, and 2.1 goes
    // on.
    if (order < 0 || (order == 0 && !offerSameVersion))
        return std::nullopt;

    const std::string force = QNXmlString(answer, "ForceUpdate");
    // An empty value leaves the update optional, and so does exactly "false"; other text forces
    // it.
    offer.forced = !force.empty() && force != "false";
    offer.title = localized("VLTitleUpdateCheck");
    offer.message = StringResource::getVLUpdateCheck1() + offer.offeredVersion + "(" + localized("VLUpdateCheck2") +
                    installedVersion + ")\n" + localized("VLUpdateCheck4") + "\n";
    offer.linkText = localized("VLUpdateCheck3");
    offer.installButton = localized("VLButtonInstall");
    offer.laterButton = localized("VLButtonAfter");
    return offer;
}

std::string UpdateChecker::InstalledVersion()
{
    // Falls back to the version built into the program when the bundle has no such entry, so
    // MakeOffer still has something to compare with.
    return QNBundle::mainBundle()->infoValue("CFBundleVersion").value_or(std::string(VellumUtil::kAppVersion));
}
