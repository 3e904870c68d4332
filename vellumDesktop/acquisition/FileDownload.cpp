/*
 * Fetches one address into a file through a DownloadTarget. The response callback starts the body
 * with begin, the data callback adds pieces with write and moves the progress, and commit comes
 * last, once the transfer has ended without a refusal, a transport error or an HTTP error. The
 * response callback returns nothing, so a refusal is kept in a variable shared by both callbacks
 * and read after perform returns.
 */
#include "acquisition/FileDownload.h"

#include <algorithm>

#include "common/QNHttpTransfer.h"
#include "acquisition/VLURLConnectDelegate.h"

std::optional<FileDownload::Error> FileDownload::Fetch(const std::string& url, const std::string& path,
                                                       QNProgress::IControl* progress, std::int32_t from,
                                                       std::int32_t to, const DownloadTarget::Limits& limits,
                                                       const std::atomic<bool>* cancel, DownloadTarget::Flush flush)
{
    DownloadTarget target(path, limits, flush);
    auto fail = [&target](Error error) {
        target.discard(true);
        return std::optional<Error>(std::move(error));
    };
    if (auto refusal = target.open())
        return fail({0, refusal->description, std::nullopt});

    std::int64_t expected = -1;
    std::int64_t lastShown = -1;
    std::optional<DownloadTarget::Refusal> refused;
    QNHttpTransfer::Callbacks callbacks;
    callbacks.onResponse = [&](const QNHttpResponse& response) {
        expected = response.expectedContentLength;
        // Only a successful answer is the file; an error page is not kept.
        if (response.statusCode < 400)
            refused = target.begin(expected);
    };
    callbacks.onData = [&](const std::uint8_t* data, std::size_t size) {
        // A refusal from begin takes effect here, at the first piece.
        if (refused)
            return false;
        if ((refused = target.write(data, size)))
            return false;
        if (progress) {
            // Shown when the percentage moves, not on every piece: each report waits for the
            // GUI thread. Without a length the text moves on every quarter megabyte.
            const std::int64_t received = target.received();
            // With 2000 bytes expected, 500 received give step 25; without a length, 600 KiB give
            // step 2.
            const std::int64_t step =
                expected > 0 ? std::min(received, expected) * 100 / expected : received / (256 * 1024);
            if (step != lastShown) {
                lastShown = step;
                // With from 10, to 60 and 500 of 1000 bytes in, the position is 10 + 50 * 500 /
                // 1000 = 35. The min keeps it from passing `to` if more arrives than was
                // announced.
                const auto position = static_cast<std::int32_t>(
                    expected > 0 ? from + (to - from) * std::min(received, expected) / expected : from);
                VellumUtil::ProgressUpdateWithCustomMsg(
                    progress, position,
                    VLURLConnectDelegate::ProgressMessage(static_cast<double>(received), static_cast<double>(expected)),
                    true);
            }
        }
        return true;
    };
    const auto result = QNHttpTransfer::perform(QNURLRequest::Download(url), callbacks, cancel);
    // Looked at before the transport's result: a transfer stopped by a callback may carry an error
    // code of its own, and the refusal is the real cause.
    if (refused)
        return fail({0, refused->description, std::nullopt});
    if (result.errorCode != 0)
        return fail({result.errorCode, result.errorDescription, std::nullopt});
    if (result.response.statusCode >= 400) {
        // The user reads the status and the address the store answered from.
        target.discard(true);
        // The throw goes past `fail`, hence the discard of its own above, which also removes the
        // reserved final name.
        throw VLURLConnectDelegate::DownloadError(result.response.statusCode,
                                                  result.response.url.empty() ? url : result.response.url);
    }
    if (auto refusal = target.commit())
        return fail({0, refusal->description, refusal->notPdfHead});
    // Without a length the position has stayed at `from` until now, so this is what moves it to
    // the end.
    if (progress)
        progress->SetPos(to, true);
    return std::nullopt;
}
