/*
 * Builds the web-library address from a library's settings, posts the version query to it and
 * words the answer's status for the user. GetVersion runs the whole path: settings, address, form
 * parameters, traced exchange, then XML into a dictionary that GetResponseDescription can take.
 * Nothing is caught here, so transfer and parse exceptions reach the caller.
 */
#include "common/VellumServerUtil.h"

#include "common/QNBundle.h"
#include "common/QNHttpTransfer.h"
#include "common/QNURLConnect.h"
#include "common/QNUtilSystem.h"
#include "common/QNXmlReader.h"
#include "common/VLLog.h"
#include "common/VellumConfigFile.h"
#include "common/VellumUtilPath.h"
#include "common/WebLibVocabulary.h"

std::string VellumServerUtil::GetServerAddress(const VellumConfigFile& config)
{
    const std::string scheme = config.IsDebugMode() ? "http://" : "https://";
    const std::string host = config.GetConfigInfo("license_host").value_or(std::string());
    // An IPv6 literal has colons of its own, so for a bracketed host only "]:" marks a port. With
    // port 443, "[::1]" becomes "[::1]:443", while "[::1]:8443" is kept as it is.
    const bool bracketed = !host.empty() && host.front() == '[';
    const bool hostHasPort = bracketed ? host.find("]:") != std::string::npos : host.find(':') != std::string::npos;
    if (hostHasPort)
        return scheme + host;
    return scheme + host + ":" + config.GetConfigInfo("license_port").value_or(std::string());
}

std::string VellumServerUtil::GetServerAddress(bool ownLibrary, const std::string& libraryId)
{
    return GetServerAddress(VellumConfigFile(ownLibrary, libraryId));
}

QNXmlDict VellumServerUtil::GetVersion(const std::string& libraryId, const std::string& programSuffix, bool ownLibrary)
{
    const VellumConfigFile config(ownLibrary, libraryId);
    const std::string address = GetServerAddress(config) + "/Vellum/GetVersion";
    QNFormParams params = {
        {"Program", std::string(kProgramName) + programSuffix},
        {"OS", kOSName},
        {"OSVersion", QNUtil::getOSVer().toNSString()},
        {"Version", VellumUtil::kAppVersion},
    };
    if (!libraryId.empty())
        params.emplace_back("LibraryID", libraryId);

    // Traced before the call, so the request is logged even when the transfer throws.
    VLLog::Request(VLLOG_LOCATION(), address, params);
    const QNBytes body = QNURLConnect::getResponseSync3(address, params, "POST");
    const std::string text(body.begin(), body.end());
    VLLog::Response(VLLOG_LOCATION(), text);
    return QNXmlReader(text).getChildrenByDict();
}

std::string VellumServerUtil::GetResponseDescription(const QNXmlDict& response)
{
    const std::string status = QNXmlString(response, "Status");
    std::string description = QNXmlString(response, "StatusDescription");
    // Only these two statuses change the server's wording: the first gets a localized text, the
    // second keeps just the code in parentheses. For others, a description "Expired" with status
    // "E1" gives "Expired(E1)"; keys missing from the answer read as empty text.
    if (status == WebLibStatus::kInvalidParam)
        description = QNBundle::mainBundle()->localizedString("VLErrS3InvalidParam", std::nullopt);
    else if (status == WebLibStatus::kInternalError)
        description.clear();
    return description + "(" + status + ")";
}

void VellumServerUtil::ApplyCABundleSetting(const VellumConfigFile& config)
{
    // Without the setting an empty optional is passed on, so the call is made either way.
    QNHttpTransfer::SetCABundle(config.GetConfigInfo("ca_bundle"));
}
