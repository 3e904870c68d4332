/*
 * Runs one download as an operation. The target is opened before main, and the connection
 * callbacks hand it the announced length, then the pieces, then the commit. The target lives until
 * main returns, so the callbacks may use it just within that span. Every refusal or HTTP error
 * ends in fail, whose m_failed flag turns away whatever the connection still delivers.
 */
#include "acquisition/VLOperationDownloadFile.h"

#include "acquisition/FileDownload.h"
#include "common/QNHttpTransfer.h"

DownloadTarget::Limits VLOperationDownloadFile::ContentLimits()
{
    // The second value is pdfHeader.
    return {FileDownload::kMaxContentBytes, true};
}

VLOperationDownloadFile::VLOperationDownloadFile(std::string url, std::string savePath, VLOperationDelegate* delegate,
                                                 DownloadTarget::Limits limits)
    : VLOperation(delegate), m_target(std::move(url)), m_savePath(std::move(savePath)), m_limits(limits)
{
    // Built from m_target, because `url` has already been moved from.
    setRequest(QNURLRequest::Download(m_target));
}

VLOperationDownloadFile::~VLOperationDownloadFile() = default;

void VLOperationDownloadFile::run()
{
    if (!isCancelled()) {
        m_file = std::make_unique<DownloadTarget>(m_savePath, m_limits);
        if (auto refusal = m_file->open()) {
            fail("ConnectionError code : 0", refusal->description);
            m_file.reset();
            return;
        }
    }
    main();
    // Whatever was not committed goes with the target.
    m_file.reset();
}

void VLOperationDownloadFile::fail(const std::string& status, const std::string& description)
{
    // Set before the error is reported, so that a late piece or the end of loading cannot go on to
    // write or commit.
    m_failed = true;
    connectionError(makeConnectionError(status, description));
    setReady(false);
    setExecuting(false);
    setCancelled(true);
    setFinished(true);
}

void VLOperationDownloadFile::connectionDidReceiveResponse(const QNHttpResponse& response)
{
    if (response.statusCode >= 400) {
        cancel(); // stops the transfer
        // Comes after cancel so that the flags set by fail are the final ones, whatever cancel
        // left.
        fail("ConnectionError code : " + std::to_string(response.statusCode),
             QNHttpTransfer::localizedStringForStatusCode(response.statusCode));
        return;
    }
    if (auto refusal = m_file->begin(response.expectedContentLength)) {
        cancel();
        fail("ConnectionError code : 0", refusal->description);
        return;
    }
    // Is -1 when the answer has no Content-Length, and the delegate is given that value too.
    m_expectedLength = static_cast<double>(response.expectedContentLength);
    m_receivedLength = 0;
    if (delegate())
        delegate()->operationStartDownLoading(*this, m_expectedLength);
}

bool VLOperationDownloadFile::connectionDidReceiveData(const std::uint8_t* data, std::size_t size)
{
    if (isCancelled() || m_failed) {
        // Stopped already (a piece may still arrive): it ends finished, whatever cancel() saw.
        setReady(false);
        setExecuting(false);
        setCancelled(true);
        setFinished(true);
        return false;
    }
    if (auto refusal = m_file->write(data, size)) {
        cancel();
        fail("ConnectionError code : 0", refusal->description);
        return false;
    }
    // Counted after the write was accepted, so the delegate does not hear of refused bytes.
    m_receivedLength += static_cast<double>(size);
    if (delegate())
        delegate()->operationDidReceiveData(*this, m_receivedLength);
    return true;
}

void VLOperationDownloadFile::connectionDidFinishLoading()
{
    if (m_failed)
        return;
    // A transfer can end without an error and still be refused here, for example with 900 bytes
    // where 1000 were announced.
    if (auto refusal = m_file->commit()) {
        fail("ConnectionError code : 0", refusal->description);
        return;
    }
    // Sent after the commit, so whoever receives the path finds the complete file there.
    responseDTO(std::make_shared<VLDTO>("DownloadFile", "26000", m_savePath));
}
