#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "QNProgress.h"

// Fetches one address with GET into a file, reporting progress as positions from..to of the
// control's current range. Waits for the end of the transfer (worker threads only).
class FileDownload final {
public:
    struct Error {
        int code = 0;
        std::string description;
    };

    // nullopt on success. An HTTP status of 400 or more is an error (code = the status); a
    // transfer that stops is an error with the transport's code. The file holds what arrived.
    static std::optional<Error> Fetch(const std::string& url, const std::string& path, QNProgress::IControl* progress,
                                      std::int32_t from, std::int32_t to, const std::atomic<bool>* cancel = nullptr);
};
