/*
 * Reads the signing server's XML answer into the host, bucket, access ID and signature of a
 * storage request. Parsing reports no missing field: it stays empty, and InvalidField() judges it
 * before a URL or header is built.
 */
#include "cloudstorage/VLDTOGetAwsInfo.h"

#include "common/QNXmlReader.h"
#include "cloudstorage/S3AwsInfoRules.h"

std::shared_ptr<VLDTOGetAwsInfo> VLDTOGetAwsInfo::initWithResultString(const std::string& text)
{
    auto dto = std::make_shared<VLDTOGetAwsInfo>();
    auto reader = dto->parseEnvelope(text);
    if (!reader)
        return dto;
    // With several matching elements the last one wins.
    auto last = [&](const char* name, std::string& field) {
        for (const auto& value : reader->xpathValues(dto->recordPath(name)))
            field = value;
    };
    last("S3Host", dto->m_S3Host);
    last("AccessID", dto->m_AccessID);
    last("HMAC", dto->m_HMAC);
    last("BucketName", dto->m_BucketName);
    return dto;
}

std::optional<std::string> VLDTOGetAwsInfo::InvalidField() const
{
    if (!S3AwsInfoRules::IsHost(m_S3Host))
        return "S3Host";
    // The bucket is also tested joined to the host, because "bucket.host" becomes the request's
    // host name.
    if (!S3AwsInfoRules::IsBucketName(m_BucketName) ||
        (!m_BucketName.empty() && !S3AwsInfoRules::IsHost(m_BucketName + "." + m_S3Host)))
        return "BucketName";
    if (!S3AwsInfoRules::IsAccessID(m_AccessID))
        return "AccessID";
    if (!S3AwsInfoRules::IsSignature(m_HMAC))
        return "HMAC";
    return std::nullopt;
}
