/*
 * Finds the bundle first and leaves the lookup of key, default and table to it, so a caller can
 * tell a missing bundle from a missing entry.
 */
#include "common/QNUtilLocalization.h"

#include "common/QNBundle.h"

namespace QNUtil {

std::optional<std::string> getLocalizedString(const std::optional<std::string>& bundleId, const std::string& key,
                                              const std::optional<std::string>& defaultValue, const std::string& table)
{
    auto bundle = QNBundle::bundleWithIdentifier(bundleId);
    if (!bundle)
        return std::nullopt;
    return bundle->localizedString(key, defaultValue, table);
}

} // namespace QNUtil

namespace VellumUtil {

std::shared_ptr<QNBundle> getOwnNSBundle()
{
    return QNBundle::mainBundle();
}

} // namespace VellumUtil
