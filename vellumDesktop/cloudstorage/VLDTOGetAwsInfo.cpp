#include "VLDTOGetAwsInfo.h"

#include "QNXmlReader.h"

std::shared_ptr<VLDTOGetAwsInfo> VLDTOGetAwsInfo::initWithResultString(const std::string& text)
{
    auto dto = std::make_shared<VLDTOGetAwsInfo>();
    auto reader = dto->parseEnvelope(text);
    if (!reader)
        return dto;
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
