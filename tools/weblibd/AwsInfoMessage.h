#pragma once
#include "XmlAnswer.h"

struct MessageContext;

// GetAwsInfo: signs one storage request (signature version 2) with the configured secret key:
// "Verb", an empty Content-MD5, "Content-Type", "Date", the canonical amz headers "AwsHeaders" and
// "/" + bucket + "Path". Answers "S3Host", "AccessID", "HMAC", "BucketName" with "50000";
// "50010" for a malformed request, "50011" while no storage is configured.
class AwsInfoMessage final {
public:
    static XmlAnswer answer(MessageContext& ctx);
};
