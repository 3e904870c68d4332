/*
 * Carries out one storage request in two round trips: the web-library server signs a description
 * of it, then the request itself goes to the storage host with that signature. start() drives
 * both, and the same static helpers supply the text to be signed and the headers that are sent, so
 * a change to one side has to reach the other. runRequest() streams the answer, keeping its first
 * bytes for an error document and writing a successful body to a part file when there is a save
 * path. What remains afterwards is the status code and one map, which holds either error fields or
 * header fields and which contentLength() reads.
 */
#include "cloudstorage/VLOperationExchangeWithAmazonS3.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>

#include "common/QNException.h"
#include "common/QNHttpTransfer.h"
#include "common/QNUtilDate.h"
#include "common/QNXmlReader.h"
#include "cloudstorage/S3ObjectName.h"
#include "protocol/VLFormEncoding.h"
#include "protocol/VLServerConnectionWrapper.h"
#include "common/WebLibVocabulary.h"

namespace {

// Answers are parsed for an error document only up to this size; storage error documents are small.
constexpr std::size_t kMaxDocumentBytes = 1024 * 1024;

// A copy kind needs a source path: start() checks it, and it goes into both the signed lines and
// the sent headers.
bool isCopy(int kind)
{
    return kind == S3CopyContents || kind == S3CopyDatabase || kind == S3CopyDatabaseBackup ||
           kind == S3CopyReadingState;
}

// Lets unique_ptr close the file on every way out of runRequest(), exceptions included; unique_ptr
// does not call it for a null pointer.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

VLOperationExchangeWithAmazonS3::VLOperationExchangeWithAmazonS3(int kind, const std::string& name,
                                                                 std::optional<std::string> savePath,
                                                                 std::optional<std::string> uploadPath,
                                                                 VLOperationDelegate* delegate, bool staging,
                                                                 QNProgress::IControl* progress)
    : VLOperation(delegate),
      m_target(convertLocalNameToS3Name(kind, name)),
      m_savePath(std::move(savePath)),
      m_uploadPath(std::move(uploadPath)),
      m_kind(kind),
      m_staging(staging),
      m_progress(progress)
{ }

VLOperationExchangeWithAmazonS3::VLOperationExchangeWithAmazonS3(int kind, const std::string& name,
                                                                 const std::string& sourcePath,
                                                                 const std::string& bucket,
                                                                 VLOperationDelegate* delegate, bool staging,
                                                                 QNProgress::IControl* progress)
    : VLOperation(delegate),
      m_target(convertLocalNameToS3Name(kind, name)),
      m_kind(kind),
      m_bucketName(bucket),
      m_sourcePath(sourcePath),
      m_staging(staging),
      m_progress(progress)
{ }

std::string VLOperationExchangeWithAmazonS3::convertLocalNameToS3Name(int kind, const std::string& name)
{
    switch (kind) {
    case S3GetContents:
    case S3PutContents:
    case S3HeadContents:
    case S3CopyContents:
        // The two-character folder is cut from the raw name and encoded afterwards, so an escape
        // such as "%40" is not split. The name "abc" gives "/contents/ab/abc".
        return "/contents/" + S3ObjectName::EncodeSegment(S3ObjectName::Prefix(name, 2)) + "/" +
               S3ObjectName::EncodeSegment(name);
    case S3HeadDatabase:
    case S3GetDatabase:
    case S3PutDatabase:
    case S3CopyDatabase:
        return "/db/" + S3ObjectName::EncodeSegment(name);
    case S3CopyDatabaseBackup:
        return "/db/backup/" + S3ObjectName::EncodeSegment(name);
    case S3HeadReadingState:
    case S3GetReadingState:
    case S3PutReadingState:
    case S3CopyReadingState:
        return "/reading/" + S3ObjectName::EncodeSegment(name);
    // The listing addresses the bucket itself and ignores the name. makeS3Request() adds the query
    // "?prefix=contents" to the URL, so it is not part of the path sent for signing.
    case S3ListContents:
        return "/";
    // The remaining kinds, S3Delete among them, bring a finished object path. Nothing is encoded
    // here; start() refuses a path that is not in encoded form.
    default:
        return name;
    }
}

bool VLOperationExchangeWithAmazonS3::IsSafeObjectPath(const std::string& path)
{
    return S3ObjectName::IsEncodedPath(path);
}

std::string VLOperationExchangeWithAmazonS3::methodOf(int kind)
{
    switch (kind) {
    case S3PutContents:
    case S3PutDatabase:
    case S3CopyContents:
    case S3CopyDatabase:
    case S3CopyDatabaseBackup:
    case S3PutReadingState:
    case S3CopyReadingState:
        return "PUT";
    case S3HeadContents:
    case S3HeadDatabase:
    case S3HeadReadingState:
        return "HEAD";
    case S3Delete:
        return "DELETE";
    // Covers the fetching kinds and the listing, and also a kind this switch does not know, so a
    // new storing kind must be added above.
    default:
        return "GET";
    }
}

std::string VLOperationExchangeWithAmazonS3::aclOf(int kind)
{
    switch (kind) {
    case S3PutContents:
    case S3CopyContents:
        return "public-read";
    case S3PutDatabase:
    case S3CopyDatabase:
    case S3CopyDatabaseBackup:
    case S3PutReadingState:
    case S3CopyReadingState:
        return "private";
    // An empty value means more than "no ACL": amzHeaders() then returns no lines at all, so a new
    // copy kind needs an entry here for its source to be signed.
    default:
        return {};
    }
}

std::string VLOperationExchangeWithAmazonS3::copySource(const std::string& bucket, const std::string& sourcePath)
{
    std::size_t start = 0;
    // Leading slashes are skipped and exactly one is put back, so "//contents/ab/abc" is treated
    // as "/contents/ab/abc".
    while (start < sourcePath.size() && sourcePath[start] == '/')
        ++start;
    // The key as the header carries it; a path that is no encoded path (start() refuses it
    // before anything is sent) goes as it is.
    // Built by appending: GCC 12 sees a false overlap (-Wrestrict) in "/" + std::string at -O2.
    std::string path(1, '/');
    path.append(sourcePath, start);
    const auto key = S3ObjectName::KeyOf(path);
    std::string source(1, '/');
    source += bucket;
    source += '/';
    source += key ? S3ObjectName::EncodeCopySourceKey(*key) : path.substr(1);
    return source;
}

std::string VLOperationExchangeWithAmazonS3::amzHeaders(int kind, const std::string& bucket,
                                                        const std::string& sourcePath)
{
    const std::string acl = aclOf(kind);
    if (acl.empty())
        return {};
    // Signature lines are compared byte for byte: lower-case name, no blank after the colon, a
    // newline after each line, and the names in alphabetical order, which puts the ACL before the
    // copy source.
    std::string lines = "x-amz-acl:" + acl + "\n";
    if (isCopy(kind))
        lines += "x-amz-copy-source:" + copySource(bucket, sourcePath) + "\n";
    return lines;
}

std::string VLOperationExchangeWithAmazonS3::awsInfoQuery(int kind, const std::string& target,
                                                          const std::string& bucket, const std::string& sourcePath,
                                                          const std::string& date)
{
    std::string query;
    const std::string headers = amzHeaders(kind, bucket, sourcePath);
    if (!headers.empty())
        query = "AwsHeaders=" + VLFormEncoding::urlEnc(headers);
    // Method, date, path and content type must equal what makeS3Request() sends later, or storage
    // computes another signature and rejects the request.
    query += "&Verb=" + VLFormEncoding::urlEnc(methodOf(kind)) + "&Date=" + VLFormEncoding::urlEnc(date) +
             "&Path=" + VLFormEncoding::urlEnc(target) + "&Content-Type=" + VLFormEncoding::urlEnc(kContentType);
    return query;
}

std::string VLOperationExchangeWithAmazonS3::dateText(QNDate date)
{
    // A single "H" leaves the hour unpadded: five past seven in the morning reads "7:05:00", not
    // "07:05:00". The exact text matters, since it is both signed and sent.
    return QNUtil::formatUnicodePattern(date, "EEE, dd MMM yyyy H:mm:ss z", true);
}

std::shared_ptr<VLDTOGetAwsInfo> VLOperationExchangeWithAmazonS3::getAwsInfo(const std::string& query, bool staging)
{
    const std::string url = "https://" + getServerLocation(staging) + "/Vellum/GetAwsInfo?" + query;
    QNURLRequest request(url, "POST");
    // The server signs only for a known account and only its own objects: the account travels in
    // the body, as with every other message, and the query stays as it was.
    const auto account = VLServerConnectionWrapper::getUserAccountInfo();
    request.setHTTPBody("UserID=" + VLFormEncoding::raw(account.getUserID()) +
                        "&AccessCode=" + VLFormEncoding::raw(account.getAccessCode()) +
                        "&LibraryID=" + VLFormEncoding::raw(account.getLibraryID()));
    std::string body;
    QNHttpTransfer::Callbacks callbacks;
    // Each response starts the body afresh, so text from an earlier response of the same transfer
    // does not end up in front of the XML.
    callbacks.onResponse = [&body](const QNHttpResponse&) { body.clear(); };
    callbacks.onData = [&body](const std::uint8_t* data, std::size_t size) {
        // The piece that would pass the 1 MiB limit is refused whole, so the body cannot grow
        // beyond it.
        if (body.size() + size > kMaxDocumentBytes)
            return false;
        body.append(reinterpret_cast<const char*>(data), size);
        return true;
    };
    const auto outcome = QNHttpTransfer::perform(request, callbacks);
    // The URL quoted in the message carries the query only; the account fields travel in the body
    // and so stay out of the URL.
    if (outcome.errorCode != 0)
        throw QNException(QNExceptionName::kURLConnect, outcome.errorCode, outcome.errorDescription + " : " + url);
    return VLDTOGetAwsInfo::initWithResultString(body);
}

QNURLRequest VLOperationExchangeWithAmazonS3::makeS3Request(const VLDTOGetAwsInfo& info, const std::string& date) const
{
    // The bucket goes in front of the host name: bucket "b" on host "h" is addressed as "b.h".
    // With an empty bucket name the host is used alone.
    const std::string host =
        info.getBucketName().empty() ? info.getHost() : info.getBucketName() + "." + info.getHost();
    std::string url = "https://" + host + m_target;
    if (m_kind == S3ListContents)
        url += "?prefix=contents";
    QNURLRequest request(url, methodOf(m_kind));
    request.setValueForHTTPHeaderFieldWithoutCapitalisation("AWS " + info.getAccessID() + ":" + info.getHMAC(),
                                                            "Authorization");
    request.setValueForHTTPHeaderFieldWithoutCapitalisation(date, "Date");
    request.setValueForHTTPHeaderFieldWithoutCapitalisation(kContentType, "Content-Type");
    if (m_kind == S3PutContents || m_kind == S3PutDatabase || m_kind == S3PutReadingState) {
        // The file is sent as it is read, so that a large content takes no more memory than a small one.
        if (m_uploadPath) {
            struct stat info { };
            // lstat looks at the path itself, so a symbolic link is refused just like a folder or
            // a missing file.
            if (::lstat(m_uploadPath->c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                throw QNException(QNExceptionName::kOSError, 0, "Could not read " + *m_uploadPath);
            request.setHTTPBodyFile(*m_uploadPath);
        }
        request.setValueForHTTPHeaderFieldWithoutCapitalisation(aclOf(m_kind), "x-amz-acl");
    } else if (isCopy(m_kind)) {
        // Both values come from the helpers that amzHeaders() used for signing, which keeps the
        // sent headers equal to the signed lines.
        request.setValueForHTTPHeaderFieldWithoutCapitalisation(aclOf(m_kind), "x-amz-acl");
        request.setValueForHTTPHeaderFieldWithoutCapitalisation(copySource(m_bucketName, m_sourcePath),
                                                                "x-amz-copy-source");
    }
    return request;
}

void VLOperationExchangeWithAmazonS3::start()
{
    const bool copy = isCopy(m_kind);
    // Comes before any network traffic, so an unusable name costs no signature. For a copy the
    // source path has to pass as well.
    if (!IsSafeObjectPath(m_target) || (copy && !IsSafeObjectPath(m_sourcePath)))
        throw QNException(QNExceptionName::kInvalidParam, 0, "Not a storage object name: " + m_target);
    // One date text serves the signature and the Date header. Formatting it a second time could
    // fall into the next second and make the signature invalid.
    const std::string date = dateText(QNUtil::now());
    const auto info = getAwsInfo(awsInfoQuery(m_kind, m_target, m_bucketName, m_sourcePath, date), m_staging);
    // Tested before the fields, so that a refusal is raised with the server's own status and not
    // as an unusable field. Without a description the status text takes its place.
    if (!info->hasStatus(WebLibStatus::kAwsGranted)) {
        const std::string status = info->getStatus().value_or("");
        throw QNException(QNExceptionName::kHttp, static_cast<std::int32_t>(VLFormEncoding::leadingInteger(status)),
                          info->getStatusDescription().value_or(status));
    }
    if (const auto field = info->InvalidField())
        throw QNException(QNExceptionName::kHttp, 0, "The storage signature answer holds an unusable " + *field + ".");
    // Replaces the constructor's bucket, which awsInfoQuery() has already used. For a copy both
    // must name the same bucket, because the copy source is signed with the first and sent with
    // the second.
    m_bucketName = info->getBucketName();
    const QNURLRequest request = makeS3Request(*info, date);
    setExecuting(true);
    runRequest(request);
    setExecuting(false);
    setFinished(true);
}

void VLOperationExchangeWithAmazonS3::cancelExchange()
{
    // Nothing sets m_stop back, so a cancelled exchange cannot be used again. getAwsInfo() does
    // not watch the flag: a cancel during signing takes effect when the storage request runs.
    m_stop = true;
    cancel();
}

// Local file errors are raised; everything else is left in m_statusCode and m_errorMessage. The
// order of the checks after the transfer matters: write failure, cut transfer, error document,
// then the body or the headers.
void VLOperationExchangeWithAmazonS3::runRequest(const QNURLRequest& request)
{
    m_errorMessage.clear();
    m_statusCode = 0;
    std::string document; // the first bytes of the answer, for an error document
    std::uint64_t total = 0;
    QNHttpResponse response;
    std::unique_ptr<std::FILE, FileCloser> save;
    std::string savePart;
    bool writeFailed = false;
    // Starts below zero so that 0 percent counts as a change and is reported too.
    std::int32_t shownPercent = -1;

    QNHttpTransfer::Callbacks callbacks;
    // Resets all that belongs to one answer, so when a transfer delivers several responses only
    // the last one counts.
    callbacks.onResponse = [&](const QNHttpResponse& answer) {
        response = answer;
        shownPercent = -1;
        document.clear();
        total = 0;
        m_expectedLength = static_cast<double>(answer.expectedContentLength);
        m_receivedLength = 0;
        save.reset();
        // Only a successful answer is written out, and only once complete (see below).
        if (m_savePath && answer.statusCode >= 200 && answer.statusCode < 300) {
            savePart = *m_savePath + ".part~";
            save.reset(std::fopen(savePart.c_str(), "wb"));
            writeFailed = !save;
        }
    };
    callbacks.onData = [&](const std::uint8_t* data, std::size_t size) {
        if (m_stop || writeFailed)
            return false;
        // Counts every byte, while the document below stops growing at its limit. Comparing the
        // two later tells whether the document is complete.
        total += size;
        if (document.size() < kMaxDocumentBytes)
            document.append(reinterpret_cast<const char*>(data), std::min(size, kMaxDocumentBytes - document.size()));
        if (save && std::fwrite(data, 1, size, save.get()) != size) {
            writeFailed = true;
            return false;
        }
        // The limit is 16 MiB and holds only when no save path was given. With a save path and an
        // answer outside 2xx, further bytes are counted but not stored.
        if (!save && !m_savePath && total > kMaxDocumentBytes * 16)
            return false; // an answer without a file to go to stays small
        m_receivedLength += static_cast<double>(size);
        // Reported when the percentage moves, not on every piece: a large object arrives in
        // thousands of pieces and each report is handed to the GUI thread.
        if (m_progress && m_expectedLength > 0) {
            const auto percent = static_cast<std::int32_t>(m_receivedLength * 100 / m_expectedLength);
            if (percent != shownPercent) {
                shownPercent = percent;
                m_progress->SetPos(percent, false);
            }
        }
        return true;
    };
    const auto outcome = QNHttpTransfer::perform(request, callbacks, &m_stop);
    // Has to happen before the file is closed: FileCloser drops the result of fclose, so this is
    // where an error in writing the last buffered bytes shows.
    const bool flushed = save && std::fflush(save.get()) == 0 && !writeFailed;
    save.reset();
    auto dropPart = [&savePart] {
        if (!savePart.empty())
            std::filesystem::remove(savePart);
    };
    // Must precede the test of the outcome. A failed write also stops the transfer from the
    // receiving side, and would otherwise pass for a cut answer and raise nothing.
    if (writeFailed) {
        dropPart();
        throw QNException(QNExceptionName::kOSError, 0, "Could not write " + m_savePath.value_or(""));
    }
    if (outcome.errorCode != 0 || outcome.stoppedByReceiver || outcome.cancelled) {
        dropPart(); // no answer, or a cut one: nothing is kept
        return;
    }
    // Set only for an answer that arrived whole, so 0 tells the caller that there was none or that
    // it was cut or cancelled.
    m_statusCode = response.statusCode;

    QNXmlDict dict;
    // A document that was cut at the limit is not parsed; a larger answer counts as ordinary
    // content.
    if (!document.empty() && total <= kMaxDocumentBytes) {
        try {
            dict = QNXmlReader(document).getChildrenByDict();
        } catch (const QNException&) {
            // Not XML: an ordinary body without an error document.
        }
    }
    // A non-empty "Code" marks an error document whatever the status, since storage can answer a
    // copy with 200 and still report an error in the body. The status is kept as received, so a
    // caller has to look at these fields too.
    if (auto code = dict.find("Code"); code != dict.end() && !QNXmlString(dict, "Code").empty()) {
        for (const auto& [key, value] : dict)
            m_errorMessage[key] = QNXmlString(dict, key);
        dropPart();
        return;
    }
    // An exchange with a save path ends in this block without keeping header fields, so
    // contentLength() has nothing to read after it.
    if (m_savePath) {
        // An answer outside 2xx is no content: the save file is left as it was.
        std::error_code error;
        if (!savePart.empty() && flushed) {
            // The old file goes only once its replacement is complete on disk. The rename sets the
            // error afresh, so only its own result decides.
            std::filesystem::remove(*m_savePath, error);
            std::filesystem::rename(savePart, *m_savePath, error);
            if (error) {
                dropPart();
                throw QNException(QNExceptionName::kOSError, error.value(), "Could not write " + *m_savePath);
            }
        }
        return;
    }
    // This is how the size from a HEAD answer reaches contentLength().
    for (const auto& [name, value] : response.headers)
        m_errorMessage[name] = value;
}

std::optional<std::int64_t> VLOperationExchangeWithAmazonS3::contentLength() const
{
    for (const auto& [name, value] : m_errorMessage) {
        // Header names may arrive in any letter case, "content-length" for instance.
        if (::strcasecmp(name.c_str(), "Content-Length") != 0)
            continue;
        char* end = nullptr;
        const long long length = std::strtoll(value.c_str(), &end, 10);
        // The whole value must be a number that is not negative: "120" is taken, while "", "12x"
        // and "-5" are passed over and the search goes on.
        if (end != value.c_str() && *end == '\0' && length >= 0)
            return length;
    }
    return std::nullopt;
}
