#include "VLOperationDownloadFile.h"

#include <filesystem>

#include "QNHttpTransfer.h"

VLOperationDownloadFile::VLOperationDownloadFile(std::string url, std::string savePath, VLOperationDelegate* delegate)
    : VLOperation(delegate), m_target(std::move(url)), m_savePath(std::move(savePath))
{
    setRequest(QNURLRequest(m_target, "GET"));
}

VLOperationDownloadFile::~VLOperationDownloadFile()
{
    if (m_file)
        std::fclose(m_file);
}

void VLOperationDownloadFile::run()
{
    if (!isCancelled()) {
        std::error_code ignored;
        std::filesystem::remove(m_savePath, ignored);
        m_file = std::fopen(m_savePath.c_str(), "wb");
        if (!m_file) {
            fail("ConnectionError code : 0", "Could not create " + m_savePath);
            return;
        }
    }
    main();
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (isCancelled() || m_failed) {
        std::error_code ignored;
        std::filesystem::remove(m_savePath, ignored);
    }
}

void VLOperationDownloadFile::fail(const std::string& status, const std::string& description)
{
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
        fail("ConnectionError code : " + std::to_string(response.statusCode),
             QNHttpTransfer::localizedStringForStatusCode(response.statusCode));
        return;
    }
    m_expectedLength = static_cast<double>(response.expectedContentLength);
    m_receivedLength = 0;
    if (delegate())
        delegate()->operationStartDownLoading(*this, m_expectedLength);
}

bool VLOperationDownloadFile::connectionDidReceiveData(const std::uint8_t* data, std::size_t size)
{
    if (isCancelled() || m_failed) {
        cancel();
        return false;
    }
    if (std::fwrite(data, 1, size, m_file) != size) {
        cancel();
        fail("ConnectionError code : 0", "Could not write " + m_savePath);
        return false;
    }
    m_receivedLength += static_cast<double>(size);
    if (delegate())
        delegate()->operationDidReceiveData(*this, m_receivedLength);
    return true;
}

void VLOperationDownloadFile::connectionDidFinishLoading()
{
    if (m_file && std::fflush(m_file) != 0) {
        fail("ConnectionError code : 0", "Could not write " + m_savePath);
        return;
    }
    responseDTO(std::make_shared<VLDTO>("DownloadFile", "26000", m_savePath));
}
