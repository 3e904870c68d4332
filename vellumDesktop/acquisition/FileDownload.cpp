#include "FileDownload.h"

#include <algorithm>

#include "QNHttpTransfer.h"

std::optional<FileDownload::Error> FileDownload::Fetch(const std::string& url, const std::string& path,
                                                       QNProgress::IControl* progress, std::int32_t from,
                                                       std::int32_t to, const DownloadTarget::Limits& limits,
                                                       const std::atomic<bool>* cancel)
{
    DownloadTarget target(path, limits);
    auto fail = [&target](Error error) {
        target.discard(true);
        return std::optional<Error>(std::move(error));
    };
    if (auto refusal = target.open())
        return fail({0, refusal->description, std::nullopt});

    std::int64_t expected = -1;
    std::int32_t lastShown = -1;
    std::optional<DownloadTarget::Refusal> refused;
    QNHttpTransfer::Callbacks callbacks;
    callbacks.onResponse = [&](const QNHttpResponse& response) {
        expected = response.expectedContentLength;
        // Only a successful answer is the file; an error page is not kept.
        if (response.statusCode < 400)
            refused = target.begin(expected);
    };
    callbacks.onData = [&](const std::uint8_t* data, std::size_t size) {
        if (refused)
            return false;
        if ((refused = target.write(data, size)))
            return false;
        if (progress && expected > 0) {
            const auto position =
                static_cast<std::int32_t>(from + (to - from) * std::min(target.received(), expected) / expected);
            if (position != lastShown) {
                progress->SetPos(position, true);
                lastShown = position;
            }
        }
        return true;
    };
    const auto result = QNHttpTransfer::perform(QNURLRequest::Download(url), callbacks, cancel);
    if (refused)
        return fail({0, refused->description, std::nullopt});
    if (result.errorCode != 0)
        return fail({result.errorCode, result.errorDescription, std::nullopt});
    if (result.response.statusCode >= 400) {
        const auto status = static_cast<int>(result.response.statusCode);
        return fail({status,
                     "HTTP " + std::to_string(status) + " (" + QNHttpTransfer::localizedStringForStatusCode(status) +
                         ")",
                     std::nullopt});
    }
    if (auto refusal = target.commit())
        return fail({0, refusal->description, refusal->notPdfHead});
    if (progress)
        progress->SetPos(to, true);
    return std::nullopt;
}
