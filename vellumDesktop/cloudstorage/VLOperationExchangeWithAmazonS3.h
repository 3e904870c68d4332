#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/QNProgress.h"
#include "common/QNTypes.h"
#include "common/QNURLRequest.h"
#include "cloudstorage/S3OperationType.h"
#include "cloudstorage/VLDTOGetAwsInfo.h"
#include "protocol/VLOperation.h"

// One storage request of any kind, run synchronously on the caller's thread (worker threads
// only): the web-library server signs it (GetAwsInfo), then it goes to the storage host over
// HTTPS. The storage's answer is kept as HTTP status and, for an error document, its fields;
// a GET with a save path writes the body to that file.
class VLOperationExchangeWithAmazonS3 final : public VLOperation {
public:
    using ErrorMessage = std::map<std::string, std::string>;

    // Any kind; `name` becomes the object path (convertLocalNameToS3Name).
    VLOperationExchangeWithAmazonS3(int kind, const std::string& name, std::optional<std::string> savePath,
                                    std::optional<std::string> uploadPath, VLOperationDelegate* delegate, bool staging,
                                    QNProgress::IControl* progress);
    // A copy (kinds 8, 9, 10) of the object at `sourcePath` in `bucket` to `name`.
    VLOperationExchangeWithAmazonS3(int kind, const std::string& name, const std::string& sourcePath,
                                    const std::string& bucket, VLOperationDelegate* delegate, bool staging,
                                    QNProgress::IControl* progress);

    // Runs the exchange. Raises "QNInvalidParam" for an object path that is not safe
    // (IsSafeObjectPath), "QNEXHttpException" (code = status) when the signature is
    // refused (code 0 when the answer's host, bucket, access ID or signature is unusable), "QNURLConnectException" when the web-library server cannot be reached, and
    // "QNOSErrorException" when the upload or save file cannot be read or written. A failed
    // storage exchange raises nothing: statusCode() is then not 200 (0 without an answer).
    void start();
    // Stops a running download at its next piece (an upload that is sending goes on).
    void cancelExchange();

    // The error document's fields, or after an answer without one the answer's header fields.
    const ErrorMessage& errorMessage() const { return m_errorMessage; }
    long statusCode() const { return m_statusCode; }
    const std::string& bucketName() const { return m_bucketName; }
    const std::string& target() const { return m_target; }
    int kind() const { return m_kind; }
    // "Content-Length" of the answer's header fields (letter case ignored); nullopt when absent.
    std::optional<std::int64_t> contentLength() const;

    // The object path of a name for a kind, the name percent-encoded as one segment
    // (S3ObjectName): any user ID or contents ID names exactly its own key. Kind 7 takes an
    // object path made here and returns it unchanged.
    static std::string convertLocalNameToS3Name(int kind, const std::string& name);
    // Whether an object path can travel in a request line as it is and names exactly one key:
    // "/" followed by encoded segments (S3ObjectName::IsEncodedPath). start() refuses any other.
    static bool IsSafeObjectPath(const std::string& path);
    static std::string methodOf(int kind);
    // "x-amz-acl" value of the kind; empty for kinds without one.
    static std::string aclOf(int kind);
    // "/" + bucket + "/" + key: exactly one slash between bucket and key; the key of the
    // encoded source path in the header's encoding (S3ObjectName::EncodeCopySourceKey).
    static std::string copySource(const std::string& bucket, const std::string& sourcePath);
    // The canonical amz header lines signed for the kind ("" for kinds without any).
    static std::string amzHeaders(int kind, const std::string& bucket, const std::string& sourcePath);
    // The query of GetAwsInfo for the request.
    static std::string awsInfoQuery(int kind, const std::string& target, const std::string& bucket,
                                    const std::string& sourcePath, const std::string& date);
    // "EEE, dd MMM yyyy H:mm:ss z" in English, GMT.
    static std::string dateText(QNDate date);
    // Asks the web-library server (HTTPS, host per staging flag) to sign, with the account in the
    // body as every message carries it; raises
    // "QNURLConnectException" ("<description> : <URL>") when no answer arrives.
    static std::shared_ptr<VLDTOGetAwsInfo> getAwsInfo(const std::string& query, bool staging);
    // The storage request for a granted signature.
    QNURLRequest makeS3Request(const VLDTOGetAwsInfo& info, const std::string& date) const;

    static constexpr const char* kContentType = "application/x-www-form-urlencoded; charset=utf-8";

private:
    void runRequest(const QNURLRequest& request);

    std::string m_target;
    std::optional<std::string> m_savePath;
    ErrorMessage m_errorMessage;
    long m_statusCode = 0;
    std::optional<std::string> m_uploadPath;
    int m_kind = 0;
    std::string m_bucketName;
    std::string m_sourcePath;
    bool m_staging = false;
    QNProgress::IControl* m_progress = nullptr;
    double m_expectedLength = 0;
    double m_receivedLength = 0;
    std::atomic<bool> m_stop = false;
};
