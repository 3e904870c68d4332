#include "VLURLConnectDelegate.h"

#include <filesystem>

#include "QNBundle.h"
#include "QNException.h"
#include "QNUtilSystem.h"

VLURLConnectDelegate::VLURLConnectDelegate(QNProgress::IControl* progress, std::string savePath)
    : m_progress(progress), m_savePath(std::move(savePath))
{
}

VLURLConnectDelegate::~VLURLConnectDelegate()
{
    if (m_file)
        std::fclose(m_file);
}

void VLURLConnectDelegate::didReceiveResponse(const QNHttpResponse& response)
{
    QNURLConnectDelegate::didReceiveResponse(response);
    m_contentSize = static_cast<double>(response.expectedContentLength);
    if (response.statusCode != 200) {
        m_refused = true;
        if (m_file) {
            std::fclose(m_file);
            m_file = nullptr;
        }
        std::error_code ignored;
        std::filesystem::remove(m_savePath, ignored);
        throw QNException(QNExceptionName::kDesktop, 0,
                          QNBundle::mainBundle()->localizedString("VLErrDownload", std::nullopt),
                          {{"HTTP", std::to_string(response.statusCode)}, {"URL", response.url}});
    }
    // A new answer (after a redirect, say) starts the file again.
    if (m_file)
        std::fclose(m_file);
    m_file = std::fopen(m_savePath.c_str(), "wb");
}

void VLURLConnectDelegate::didReceiveData(const QNBytes& data)
{
    if (m_refused)
        return; // the error page of a refused download is no content
    m_totalReceived += static_cast<double>(data.size());
    const int percent = m_contentSize > 0 ? static_cast<int>(m_totalReceived / m_contentSize * 100) : 0;
    const std::string message = QNUtil::format(
        "%s\n%s / %s (%d%%)", QNBundle::mainBundle()->localizedString("VLMsgDownloading", std::nullopt).c_str(),
        QNUtil::stringFromDataSize(static_cast<std::int32_t>(m_totalReceived)).c_str(),
        QNUtil::stringFromDataSize(static_cast<std::int32_t>(m_contentSize)).c_str(), percent);
    VellumUtil::ProgressUpdateWithCustomMsg(m_progress, percent, message, true);
    if (!m_file)
        m_file = std::fopen(m_savePath.c_str(), "wb");
    if (!m_file || std::fwrite(data.data(), 1, data.size(), m_file) != data.size())
        throw QNException(QNExceptionName::kOSError, 0, "Could not write " + m_savePath);
    std::fflush(m_file);
}
