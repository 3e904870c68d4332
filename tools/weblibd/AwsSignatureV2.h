#pragma once
#include <string>

namespace weblibd {

// Amazon S3 REST authentication, signature version 2: the string to sign and its
// Base64(HMAC-SHA1(secret, string)) signature. Stateless.
class AwsSignatureV2 final {
public:
    struct Request {
        std::string verb;
        std::string contentMd5;
        std::string contentType;
        std::string date;
        // Canonical "x-amz-" header lines, each ending with "\n" (may be empty).
        std::string amzHeaders;
        // "/" + bucket + object path (+ sub-resource).
        std::string resource;
    };

    static std::string stringToSign(const Request& request);
    static std::string sign(const std::string& secretKey, const std::string& stringToSign);
};

} // namespace weblibd
