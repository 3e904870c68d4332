/*
 * Writes a store answer into the save file as it arrives and reports how far it is. A response
 * resets the counters and opens the file, and the pieces that follow are counted, shown and
 * appended. Once an answer is refused, m_refused stays set and later pieces are dropped.
 * ProgressMessage and DownloadError use no object state, which lets FileDownload show the same
 * text and raise the same error without a delegate.
 */
#include "acquisition/VLURLConnectDelegate.h"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "common/QNBundle.h"
#include "common/QNException.h"
#include "common/QNUtilSystem.h"

VLURLConnectDelegate::VLURLConnectDelegate(QNProgress::IControl* progress, std::string savePath)
    : m_progress(progress), m_savePath(std::move(savePath))
{ }

VLURLConnectDelegate::~VLURLConnectDelegate()
{
    // Closes the handle; what was written stays at the save path.
    if (m_file)
        std::fclose(m_file);
}

void VLURLConnectDelegate::didReceiveResponse(const QNHttpResponse& response)
{
    QNURLConnectDelegate::didReceiveResponse(response);
    m_contentSize = static_cast<double>(response.expectedContentLength);
    m_totalReceived = 0;
    // No real step is -1, so the first piece is reported even at 0 percent.
    m_shownStep = -1;
    if (response.statusCode != 200) {
        // Set before the throw, because pieces of the refused answer may still arrive.
        m_refused = true;
        if (m_file) {
            std::fclose(m_file);
            // Cleared so that the destructor does not close the same handle again.
            m_file = nullptr;
        }
        std::error_code ignored;
        std::filesystem::remove(m_savePath, ignored);
        throw DownloadError(response.statusCode, response.url);
    }
    // A new answer (after a redirect, say) starts the file again.
    if (m_file)
        std::fclose(m_file);
    // "wb" empties the file, so nothing of an earlier answer remains. A failed open is not
    // reported here: didReceiveData tries once more and raises.
    m_file = std::fopen(m_savePath.c_str(), "wb");
}

namespace {

std::string sizeText(double bytes)
{
    // Converting a double outside the int32 range is undefined, so the value is clamped before the
    // cast.
    return QNUtil::stringFromDataSize(static_cast<std::int32_t>(std::clamp<double>(bytes, 0, INT32_MAX)));
}

// Without a length the text moves on every quarter megabyte.
constexpr double kUnknownLengthStep = 256 * 1024;

} // namespace

QNException VLURLConnectDelegate::DownloadError(long status, const std::string& url)
{
    return QNException(QNExceptionName::kDesktop, 0,
                       QNBundle::mainBundle()->localizedString("VLErrDownload", std::nullopt),
                       {{"HTTP", std::to_string(status)}, {"URL", url}});
}

std::string VLURLConnectDelegate::ProgressMessage(double received, double contentSize)
{
    const std::string downloading = QNBundle::mainBundle()->localizedString("VLMsgDownloading", std::nullopt);
    // Covers both an absent length (-1) and a length of 0, for which no percentage exists.
    if (contentSize <= 0)
        return downloading + "\n" + sizeText(received);
    return QNUtil::format("%s\n%s / %s (%d%%)", downloading.c_str(), sizeText(received).c_str(),
                          sizeText(contentSize).c_str(), percentOf(received, contentSize));
}

int VLURLConnectDelegate::percentOf(double received, double contentSize)
{
    // The cast cuts off the fraction: 999 of 1000 bytes give 99, so 100 means that everything
    // announced is in. The clamp holds it at 100 if more arrives.
    return contentSize > 0 ? static_cast<int>(std::clamp(received / contentSize * 100, 0.0, 100.0)) : 0;
}

void VLURLConnectDelegate::didReceiveData(const QNBytes& data)
{
    if (m_refused)
        return; // the error page of a refused download is no content
    m_totalReceived += static_cast<double>(data.size());
    // Shown when the percentage moves rather than on every piece: each report waits for the
    // GUI thread, and a large file arrives in thousands of pieces.
    const long long step = m_contentSize > 0 ? percentOf(m_totalReceived, m_contentSize)
                                             : static_cast<long long>(m_totalReceived / kUnknownLengthStep);
    if (step != m_shownStep) {
        m_shownStep = step;
        // Without a length the position stays at 0 and just the text moves.
        VellumUtil::ProgressUpdateWithCustomMsg(m_progress, percentOf(m_totalReceived, m_contentSize),
                                                ProgressMessage(m_totalReceived, m_contentSize), true);
    }
    if (!m_file)
        m_file = std::fopen(m_savePath.c_str(), "wb");
    // A short write, as on a full disk, raises too; an empty piece passes, since 0 equals 0.
    if (!m_file || std::fwrite(data.data(), 1, data.size(), m_file) != data.size())
        throw QNException(QNExceptionName::kOSError, 0, "Could not write " + m_savePath);
    std::fflush(m_file);
}
