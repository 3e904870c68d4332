/*
 * Turns one posted storage request into the signature its sender needs, so the secret key itself
 * is not put in the answer. The fields are checked for form first, then the storage settings, then
 * the account's right to the object, and only a request that passes all three is signed. Each
 * earlier exit sets its own status and returns an answer without host, access ID or signature.
 */
#include "tools/weblibd/AwsInfoMessage.h"

#include <algorithm>

#include "tools/weblibd/AwsSignatureV2.h"
#include "tools/weblibd/FormParams.h"
#include "tools/weblibd/MessageContext.h"
#include "tools/weblibd/StorageObjectPolicy.h"
#include "tools/weblibd/StorageSettings.h"
#include "common/WebLibVocabulary.h"

namespace weblibd {

namespace {
// Counts bytes, not characters: control bytes and 0x7f fail, while bytes from 0x80 up pass, so
// UTF-8 text is accepted. Refusing "\n" matters because the signed string separates its fields
// with it.
bool printable(const std::string& text, std::size_t maxLength)
{
    return text.size() <= maxLength &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c != 0x7f; });
}

// Lines "x-amz-name:value\n" with lower-case names, as the client renders them.
bool canonicalAmzHeaders(const std::string& text)
{
    if (text.size() > 4096) {
        return false;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // Each line needs its own "\n", the last one included, since the resource is appended
        // directly after the headers when signing. Empty text skips the loop and is accepted.
        if (end == std::string::npos) {
            return false;
        }
        std::string line = text.substr(start, end - start);
        std::size_t colon = line.find(':');
        if (colon == std::string::npos || line.rfind("x-amz-", 0) != 0 || !printable(line, 4096)) {
            return false;
        }
        std::string name = line.substr(0, colon);
        if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c >= 'A' && c <= 'Z'; })) {
            return false;
        }
        start = end + 1;
    }
    return true;
}
} // namespace

XmlAnswer AwsInfoMessage::answer(MessageContext& ctx)
{
    XmlAnswer answer("GetAwsInfo");
    AwsSignatureV2::Request request;
    request.verb = ctx.params.value("Verb");
    request.contentType = ctx.params.value("Content-Type");
    request.date = ctx.params.value("Date");
    request.amzHeaders = ctx.params.value("AwsHeaders");
    std::string path = ctx.params.value("Path");

    static const char* const kVerbs[] = {"GET", "PUT", "HEAD", "DELETE"};
    bool verbOk = std::any_of(std::begin(kVerbs), std::end(kVerbs), [&](const char* v) { return request.verb == v; });
    if (!verbOk || path.empty() || path[0] != '/' || !printable(path, 1024) || !printable(request.date, 64) ||
        !printable(request.contentType, 256) || !canonicalAmzHeaders(request.amzHeaders)) {
        answer.setStatus(WebLibStatus::kAwsInvalidParam, "invalid parameter");
        return answer;
    }

    StorageSettings storage = StorageSettings::load(ctx.db);
    if (storage.accessId.empty() || storage.secretKey.empty() || storage.host.empty()) {
        answer.setStatus(WebLibStatus::kAwsServiceStopped, "storage service is not configured");
        return answer;
    }
    // A copy request names a second object in its amz headers. That source must be readable
    // ("GET") by the account as well, besides the right to use the verb on the path.
    bool copies = false;
    const std::string source = StorageObjectPolicy::copySourcePath(request.amzHeaders, storage.bucket, copies);
    if (!StorageObjectPolicy::allows(ctx.db, ctx.auth.userId, request.verb, path) ||
        (copies && !StorageObjectPolicy::allows(ctx.db, ctx.auth.userId, "GET", source))) {
        answer.setStatus(WebLibStatus::kAwsInvalidParam, "not an object of this account");
        return answer;
    }
    // The path already starts with "/", so bucket "books" and path "/a/b.pdf" give
    // "/books/a/b.pdf".
    request.resource = "/" + storage.bucket + path;
    answer.raw("S3Host", storage.host);
    answer.raw("AccessID", storage.accessId);
    answer.raw("HMAC", AwsSignatureV2::sign(storage.secretKey, AwsSignatureV2::stringToSign(request)));
    answer.raw("BucketName", storage.bucket);
    answer.setStatus(WebLibStatus::kAwsGranted, "success");
    return answer;
}

} // namespace weblibd
