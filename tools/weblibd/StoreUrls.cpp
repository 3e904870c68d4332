/*
 * Builds store addresses by joining the base address, a fixed path and two escaped segments; the
 * base is used as it stands, so it should not end in a slash.
 */
#include "tools/weblibd/StoreUrls.h"

namespace weblibd {

namespace StoreUrls {

std::string pathSegment(std::string_view text)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: a negative char would index outside kHex. A slash becomes "%2F"
    // and so cannot split the segment; "é" in UTF-8 becomes "%C3%A9".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string contentsUrl(const std::string& baseUrl, const std::string& contentsId, const std::string& fileName)
{
    return baseUrl + "/store/contents/" + pathSegment(contentsId) + "/" + pathSegment(fileName);
}

std::string thumbUrl(const std::string& baseUrl, const std::string& contentsId, const std::string& thumbName)
{
    return baseUrl + "/store/thumbs/" + pathSegment(contentsId) + "/" + pathSegment(thumbName);
}

} // namespace StoreUrls

} // namespace weblibd
