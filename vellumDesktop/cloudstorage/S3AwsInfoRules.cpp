/*
 * Answers yes or no for one text field at a time and changes nothing. The tests compare plain
 * ASCII ranges, so the process locale cannot alter a result. Where a check reads an end character
 * or converts a number, emptiness and length are tested first, because front() and back() need a
 * character and std::stoi needs a short run of digits.
 */
#include "cloudstorage/S3AwsInfoRules.h"

#include <algorithm>
#include <string>

namespace {

bool isAlnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isHostLabel(std::string_view label)
{
    return !label.empty() && label.size() <= 63 && isAlnum(label.front()) && isAlnum(label.back()) &&
           std::all_of(label.begin(), label.end(), [](char c) { return isAlnum(c) || c == '-'; });
}

bool isIPv4(std::string_view text)
{
    int parts = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('.', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view part = text.substr(start, end - start);
        // At most three digits reach std::stoi, so it cannot throw.
        if (!isDigits(part) || part.size() > 3 || std::stoi(std::string(part)) > 255)
            return false;
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

} // namespace

bool S3AwsInfoRules::IsHost(std::string_view host)
{
    // The last colon splits off the port; an earlier one stays in the host and fails as a label
    // character, so a bare IPv6 address is refused.
    if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
        const std::string_view port = host.substr(colon + 1);
        if (!isDigits(port) || port.size() > 5 || std::stoi(std::string(port)) < 1 ||
            std::stoi(std::string(port)) > 65535)
            return false;
        host = host.substr(0, colon);
    }
    if (host.empty() || host.size() > 253)
        return false;
    std::size_t start = 0;
    while (start <= host.size()) {
        std::size_t end = host.find('.', start);
        if (end == std::string_view::npos)
            end = host.size();
        if (!isHostLabel(host.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

bool S3AwsInfoRules::IsBucketName(std::string_view bucket)
{
    if (bucket.empty())
        return true;
    // isAlnum lets an upper-case end through here; the test of the whole name below refuses it.
    if (bucket.size() < 3 || bucket.size() > 63 || !isAlnum(bucket.front()) || !isAlnum(bucket.back()))
        return false;
    const bool allowed = std::all_of(bucket.begin(), bucket.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    });
    return allowed && bucket.find("..") == std::string_view::npos && bucket.find(".-") == std::string_view::npos &&
           bucket.find("-.") == std::string_view::npos && !isIPv4(bucket);
}

bool S3AwsInfoRules::IsAccessID(std::string_view accessId)
{
    return !accessId.empty() && accessId.size() <= 128 && std::all_of(accessId.begin(), accessId.end(), isAlnum);
}

bool S3AwsInfoRules::IsSignature(std::string_view signature)
{
    if (signature.size() < 4 || signature.size() > 128)
        return false;
    const std::size_t padding = signature.find('=');
    const std::string_view body = signature.substr(0, padding);
    if (padding != std::string_view::npos) {
        const std::string_view pad = signature.substr(padding);
        // In "ab=c" the tail "=c" is refused because text follows the padding. Four characters or
        // more, less two of padding, leave a body of at least two.
        if (pad.size() > 2 || pad.find_first_not_of('=') != std::string_view::npos)
            return false;
    }
    return std::all_of(body.begin(), body.end(), [](char c) { return isAlnum(c) || c == '+' || c == '/'; });
}
