#pragma once
#include <memory>
#include <optional>
#include <string>

class QNBundle;

namespace QNUtil {

// The bundle's text for the key in the table ("default" when empty): its entry, else the given
// default when non-empty, else the key. nullopt when no bundle has that identifier (nullopt =
// the main bundle).
std::optional<std::string> getLocalizedString(const std::optional<std::string>& bundleId, const std::string& key,
                                              const std::optional<std::string>& defaultValue,
                                              const std::string& table = {});

} // namespace QNUtil

namespace VellumUtil {
// The resource bundle of the running program of the product (this port has one per program).
std::shared_ptr<QNBundle> getOwnNSBundle();
} // namespace VellumUtil
