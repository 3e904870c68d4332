#pragma once
#include <string_view>

// What the fields of a GetAwsInfo answer may hold before they become a request line and header
// fields: the answer comes from outside, and a line break in a value would add a header, an "@"
// or "/" in a host would send the request (and its signature) elsewhere. Stateless.
class S3AwsInfoRules final {
public:
    // A DNS host name (labels of letters, digits and inner hyphens, at most 253 characters), or
    // dotted IPv4, optionally followed by ":" and a port 1-65535.
    static bool IsHost(std::string_view host);
    // An S3 bucket name: 3-63 lower-case letters, digits, dots and hyphens, beginning and ending
    // with a letter or digit, no ".." / ".-" / "-.", not shaped like an IPv4 address. (Empty is
    // allowed: the request then goes to the storage host itself.)
    static bool IsBucketName(std::string_view bucket);
    // An access key ID: 1-128 letters and digits.
    static bool IsAccessID(std::string_view accessId);
    // A Base64 signature: 4-128 characters of A-Z a-z 0-9 "+" "/", "=" only as padding at the end.
    static bool IsSignature(std::string_view signature);
};
