/*
 * Looks up text values in a property list under the application's resources and supplies built-in
 * ones for the deployment settings. The value getters all end in GetString, either directly, where
 * the caller learns that a value is absent, or through valueOr, where a constant takes its place.
 * Nothing is kept between calls, so there is no state to lock and no order of calls to observe.
 */
#include "common/CustomFile.h"

#include <plist/plist++.h>

#include "common/PropertyListFile.h"
#include "common/VellumUtilLayout.h"

namespace {

// Deployment defaults: the values a distribution ships when its custom file says nothing.
constexpr const char* kDefaultProductIdentifier = "com.vellum.VellumDesktop";
constexpr const char* kDefaultProductionHost = "weblib.vellum.example";
constexpr const char* kDefaultStagingHost = "staging.weblib.vellum.example";
constexpr const char* kDefaultSupportLinkURL = "https://support.vellum.example/support/link.php";
// The at-rest key must be the same on every installation of a distribution: a library database
// travels through cloud storage to the user's other computers.
constexpr const char* kDefaultAtRestKey = "6a1f0c3e9b7d45a28e5c0f4b3d2a19876c5b4a3f2e1d0c9b8a7f6e5d4c3b2a10";
constexpr const char* kDefaultUpdatePublicKey = "";

std::string valueOr(const std::string& key, const char* fallback)
{
    // GetString gives nullopt for an empty text as well, so a key present but left blank in the
    // file yields the fallback, not "".
    auto value = CustomFile::GetString(key);
    return value ? *value : std::string(fallback);
}

} // namespace

std::string CustomFile::GetPath()
{
    return VellumUtil::GetResourcesPath() + "/custom.plist";
}

std::optional<std::string> CustomFile::GetString(const std::string& key)
{
    auto dict = PropertyListFile::readDictionary(GetPath());
    if (!dict)
        return std::nullopt;
    auto found = dict->Find(key);
    if (found == dict->End())
        return std::nullopt;
    auto text = PropertyListFile::textOf(found->second);
    // A missing file, a missing key, a value without text and an empty text become one result, so
    // callers need a single check.
    if (!text || text->empty())
        return std::nullopt;
    return text;
}

std::int64_t CustomFile::GetOwnerID()
{
    auto text = GetString("OwnerID");
    if (!text)
        return 0;
    // stoll throws on text without a leading number and on one too large for 64 bits; both give 0.
    // It stops at the first character that is no digit, so "42x" gives 42.
    try {
        return std::stoll(*text);
    } catch (...) {
        return 0;
    }
}

std::optional<std::string> CustomFile::GetHelpUrl()
{
    return GetString("HelpURL");
}

std::optional<std::string> CustomFile::GetCustomName()
{
    return GetString("CustomName");
}

std::string CustomFile::GetProductIdentifier()
{
    return valueOr("ProductIdentifier", kDefaultProductIdentifier);
}

std::string CustomFile::GetProductionHost()
{
    return valueOr("ProductionHost", kDefaultProductionHost);
}

std::string CustomFile::GetStagingHost()
{
    return valueOr("StagingHost", kDefaultStagingHost);
}

std::string CustomFile::GetSupportLinkURL()
{
    return valueOr("SupportLinkURL", kDefaultSupportLinkURL);
}

std::string CustomFile::GetAtRestKey()
{
    return valueOr("AtRestKey", kDefaultAtRestKey);
}

std::string CustomFile::GetUpdatePublicKey()
{
    return valueOr("UpdatePublicKey", kDefaultUpdatePublicKey);
}
