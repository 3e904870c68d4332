#pragma once
#include <string>
#include <string_view>

namespace weblibd {

// Addresses of the store's files. A content is served under the name it was published with, so
// that the last path component of its address is that name.
namespace StoreUrls {
std::string contentsUrl(const std::string& baseUrl, const std::string& contentsId, const std::string& fileName);
std::string thumbUrl(const std::string& baseUrl, const std::string& contentsId, const std::string& thumbName);
// Percent-escapes everything but A-Z a-z 0-9 - . _ ~ for use as one path segment.
std::string pathSegment(std::string_view text);
} // namespace StoreUrls

} // namespace weblibd
