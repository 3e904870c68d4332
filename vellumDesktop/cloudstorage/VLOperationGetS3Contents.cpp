/*
 * Downloads one storage object as an operation that reports to a delegate. run() has the request
 * signed, opens the save file and hands over to main(), during which the connection callbacks take
 * in the answer piece by piece. Without a save path the bytes collect in memory and leave with the
 * final result. The callbacks and run() share the open file and m_failed; once main() is back,
 * run() closes the file and removes it after a failure or cancellation.
 */
#include "cloudstorage/VLOperationGetS3Contents.h"

#include <filesystem>

#include "common/QNException.h"
#include "common/QNHttpTransfer.h"
#include "common/QNUtilDate.h"
#include "cloudstorage/VLDTOGetS3Contents.h"
#include "protocol/VLFormEncoding.h"
#include "cloudstorage/VLOperationExchangeWithAmazonS3.h"
#include "common/WebLibVocabulary.h"

namespace {
// Without a save file the object is held in memory; only small objects are fetched that way.
constexpr std::size_t kMaxMemoryBytes = 64u * 1024u * 1024u;
} // namespace

VLOperationGetS3Contents::VLOperationGetS3Contents(std::string targetPath, std::optional<std::string> savePath,
                                                   VLOperationDelegate* delegate, bool staging)
    : VLOperation(delegate),
      m_targetPath(std::move(targetPath)),
      m_savePath(std::move(savePath)),
      m_fileDownload(m_savePath.has_value()),
      m_staging(staging)
{ }

VLOperationGetS3Contents::~VLOperationGetS3Contents()
{
    // run() closes the file itself and clears the pointer, so this takes effect only when run()
    // was left early, by an exception for example.
    if (m_file)
        std::fclose(m_file);
}

std::string VLOperationGetS3Contents::awsInfoQuery(const std::string& targetPath, const std::string& date)
{
    // The object path goes as it is, but its "%" escaped: the server decodes the query once and
    // must sign the encoded name ("%40") exactly as it is sent to storage.
    std::string path;
    // "/contents/a%40/a%40b" is sent as "/contents/a%2540/a%2540b", which one decoding turns back
    // into the first form.
    for (const char c : targetPath)
        path += c == '%' ? std::string("%25") : std::string(1, c);
    return "Verb=GET&Date=" + VLFormEncoding::urlEnc(date) + "&Path=" + path +
           "&Content-Type=" + VLFormEncoding::urlEnc(VLOperationExchangeWithAmazonS3::kContentType);
}

// The failures handled here go to connectionError() instead of being raised. Each early exit after
// such a report also calls endCancelled(), without which the operation would not be marked
// finished.
void VLOperationGetS3Contents::run()
{
    if (isCancelled()) {
        main(); // sets the flags of an operation cancelled before it started
        return;
    }
    if (!VLOperationExchangeWithAmazonS3::IsSafeObjectPath(m_targetPath)) {
        connectionError(makeConnectionError("ConnectionError code : 0", "Not a storage object name: " + m_targetPath));
        endCancelled();
        return;
    }
    const std::string date = VLOperationExchangeWithAmazonS3::dateText(QNUtil::now());
    std::shared_ptr<VLDTOGetAwsInfo> info;
    try {
        info = VLOperationExchangeWithAmazonS3::getAwsInfo(awsInfoQuery(m_targetPath, date), m_staging);
    } catch (const QNException& error) {
        connectionError(makeConnectionError("ConnectionError code : " + std::to_string(error.code()), error.reason()));
        endCancelled();
        return;
    }
    if (!info->hasStatus(WebLibStatus::kAwsGranted)) {
        // The server's answer itself is passed on, so the delegate sees the original status and
        // description.
        connectionError(info);
        endCancelled();
        return;
    }
    if (const auto field = info->InvalidField()) {
        connectionError(makeConnectionError("ConnectionError code : 0",
                                            "The storage signature answer holds an unusable " + *field + "."));
        endCancelled();
        return;
    }
    // Addressed like every other storage request: the bucket in the host name, the object path
    // as the key (one name for the object everywhere), over HTTPS.
    const std::string host =
        info->getBucketName().empty() ? info->getHost() : info->getBucketName() + "." + info->getHost();
    const std::string url = "https://" + host + m_targetPath;
    QNURLRequest request(url, "GET");
    request.setValueForHTTPHeaderFieldWithoutCapitalisation(VLOperationExchangeWithAmazonS3::kContentType,
                                                            "Content-Type");
    request.setValueForHTTPHeaderFieldWithoutCapitalisation("AWS " + info->getAccessID() + ":" + info->getHMAC(),
                                                            "Authorization");
    request.setValueForHTTPHeaderFieldWithoutCapitalisation(date, "Date");
    setRequest(std::move(request));
    // The save path is touched only after the signature is granted, so a refused request leaves an
    // existing file alone. Removing it first makes fopen create a new file, so a link at that path
    // is replaced and not written through.
    if (m_savePath) {
        std::error_code ignored;
        std::filesystem::remove(*m_savePath, ignored);
        m_file = std::fopen(m_savePath->c_str(), "wb");
        if (!m_file) {
            connectionError(makeConnectionError("ConnectionError code : 0", "Could not create " + *m_savePath));
            endCancelled();
            return;
        }
    }
    main();
    // Closed before a possible removal below; the cleared pointer keeps the destructor from
    // closing it again.
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (isCancelled() || m_failed)
        removeSaveFile();
}

void VLOperationGetS3Contents::connectionDidReceiveResponse(const QNHttpResponse& response)
{
    if (response.statusCode >= 400) {
        // Set before anything else so that pieces of the error page are refused by
        // connectionDidReceiveData() and do not land in the save file.
        m_failed = true;
        connectionError(makeConnectionError("ConnectionError code : " + std::to_string(response.statusCode),
                                            QNHttpTransfer::localizedStringForStatusCode(response.statusCode)));
        cancel();
        setFinished(true);
        return;
    }
    // Start and progress are reported only for downloads into a file; a download into memory
    // delivers just its final result.
    if (m_fileDownload) {
        m_expectedLength = static_cast<double>(response.expectedContentLength);
        m_receivedLength = 0;
        if (delegate())
            delegate()->operationStartDownLoading(*this, m_expectedLength);
    }
}

bool VLOperationGetS3Contents::connectionDidReceiveData(const std::uint8_t* data, std::size_t size)
{
    if (isCancelled() || m_failed) {
        cancel();
        return false;
    }
    if (m_file) {
        // A short count means the piece was not fully written, as on a full disk. The partial file
        // is removed by run() after main() returns.
        if (std::fwrite(data, 1, size, m_file) != size) {
            m_failed = true;
            connectionError(makeConnectionError("ConnectionError code : 0", "Could not write " + *m_savePath));
            endCancelled();
            return false;
        }
        m_receivedLength += static_cast<double>(size);
        // The delegate gets the running total, not the size of the piece: pieces of 1000 and 500
        // bytes are reported as 1000 and 1500.
        if (delegate())
            delegate()->operationDidReceiveData(*this, m_receivedLength);
        return true;
    }
    // Tested before inserting, so the buffer stays within 64 MiB.
    if (m_buffer.size() + size > kMaxMemoryBytes)
        return false;
    m_buffer.insert(m_buffer.end(), data, data + size);
    return true;
}

void VLOperationGetS3Contents::connectionDidFinishLoading()
{
    // Buffered bytes can still fail to be written here, so this comes before success is reported.
    // The file is also still open when the delegate is told, and the flush ensures that it finds
    // all the bytes at the save path.
    if (m_file && std::fflush(m_file) != 0) {
        m_failed = true;
        connectionError(makeConnectionError("ConnectionError code : 0", "Could not write " + *m_savePath));
        endCancelled();
        return;
    }
    // The buffer is moved out and is empty for a file download, where the path is the result.
    responseDTO(std::make_shared<VLDTOGetS3Contents>(m_savePath.value_or(""), std::move(m_buffer)));
}

// Finished is set last, so the other flags are already settled when it changes.
void VLOperationGetS3Contents::endCancelled()
{
    setReady(false);
    setExecuting(false);
    setCancelled(true);
    setFinished(true);
}

void VLOperationGetS3Contents::removeSaveFile()
{
    if (m_savePath) {
        std::error_code ignored;
        // A file that is already gone is no error, and a failed removal is ignored.
        std::filesystem::remove(*m_savePath, ignored);
    }
}
