#pragma once
#include "tools/weblibd/XmlAnswer.h"

namespace weblibd {

struct MessageContext;

// GetAwsInfo: signs one storage request (signature version 2) with the configured secret key:
// "Verb", an empty Content-MD5, "Content-Type", "Date", the canonical amz headers "AwsHeaders" and
// "/" + bucket + "Path". Only for the signed-in account (UserID, AccessCode, LibraryID in the
// body, checked by the dispatcher) and only for its own objects and copy sources
// (StorageObjectPolicy). Answers "S3Host", "AccessID", "HMAC", "BucketName" with "50000";
// "50010" for a malformed request, a refused account or another account's object, "50011" while
// no storage is configured.
class AwsInfoMessage final {
public:
    static XmlAnswer answer(MessageContext& ctx);
};

} // namespace weblibd
