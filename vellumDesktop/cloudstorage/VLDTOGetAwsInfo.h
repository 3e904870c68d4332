#pragma once
#include <memory>
#include <optional>
#include <string>

#include "protocol/VLDTO.h"

// The GetAwsInfo answer: where the storage request goes and its signature. Status "50000" means
// the signature was granted.
class VLDTOGetAwsInfo final : public VLDTO {
public:
    static std::shared_ptr<VLDTOGetAwsInfo> initWithResultString(const std::string& text);

    const std::string& getHost() const { return m_S3Host; }
    const std::string& getAccessID() const { return m_AccessID; }
    const std::string& getHMAC() const { return m_HMAC; }
    const std::string& getBucketName() const { return m_BucketName; }
    // The name of the first field ("S3Host", "BucketName", "AccessID", "HMAC") that breaks its
    // rule (S3AwsInfoRules); nullopt when the request can be built from them.
    std::optional<std::string> InvalidField() const;

private:
    std::string m_S3Host;
    std::string m_AccessID;
    std::string m_HMAC;
    std::string m_BucketName;
};
