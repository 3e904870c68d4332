/*
 * Builds the newline-separated text of a request and signs it with a keyed hash, for
 * AwsInfoMessage.
 */
#include "tools/weblibd/AwsSignatureV2.h"

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>

namespace weblibd {

std::string AwsSignatureV2::stringToSign(const Request& r)
{
    // No separator follows amzHeaders, as its lines bring their own "\n".
    return r.verb + "\n" + r.contentMd5 + "\n" + r.contentType + "\n" + r.date + "\n" + r.amzHeaders + r.resource;
}

std::string AwsSignatureV2::sign(const std::string& secretKey, const std::string& stringToSign)
{
    CryptoPP::HMAC<CryptoPP::SHA1> hmac(reinterpret_cast<const CryptoPP::byte*>(secretKey.data()), secretKey.size());
    std::string signature;
    // Passing true pumps the whole input within the constructor, so the signature is complete on
    // the next line. Each filter owns the one attached to it.
    CryptoPP::StringSource source(
        stringToSign, true,
        new CryptoPP::HashFilter(hmac, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(signature), false)));
    return signature;
}

} // namespace weblibd
