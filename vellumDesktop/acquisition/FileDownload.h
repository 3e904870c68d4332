#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "acquisition/DownloadTarget.h"
#include "common/QNProgress.h"

// Fetches a store's address with GET into a file, reporting progress as positions from..to of
// the control's current range with the store-download text ("Downloading" with the sizes and
// the percentage, VLURLConnectDelegate), once per percentage. Waits for the end of the transfer
// (worker threads only). Redirects are followed, but never from https to plain http.
class FileDownload final {
public:
    struct Error {
        int code = 0;
        std::string description;
        // The body's first bytes when a PDF was asked for and something else arrived.
        std::optional<std::string> notPdfHead;
    };

    // The most a content file or a thumbnail may hold.
    static constexpr std::int64_t kMaxContentBytes = 4LL * 1024 * 1024 * 1024;
    static constexpr std::int64_t kMaxThumbnailBytes = 32LL * 1024 * 1024;

    // nullopt on success: the file at `path` is then complete (as long as announced, a PDF when
    // `limits` asks for one) and on disk (with Flush::ByCaller, once the caller made it durable).
    // A transfer that stops is an error with the transport's code; a body the limits refuse is an
    // error with code 0. An HTTP status of 400 or more raises the store-download error
    // ("VellumDesktopException" "VLErrDownload" with the status under "HTTP" and the address
    // under "URL"). After an error neither `path` (a reserved empty name is removed too) nor a
    // temporary file remains.
    static std::optional<Error> Fetch(const std::string& url, const std::string& path, QNProgress::IControl* progress,
                                      std::int32_t from, std::int32_t to, const DownloadTarget::Limits& limits,
                                      const std::atomic<bool>* cancel = nullptr,
                                      DownloadTarget::Flush flush = DownloadTarget::Flush::InCommit);
};
