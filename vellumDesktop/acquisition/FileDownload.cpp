#include "FileDownload.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "QNHttpTransfer.h"

std::optional<FileDownload::Error> FileDownload::Fetch(const std::string& url, const std::string& path,
                                                       QNProgress::IControl* progress, std::int32_t from,
                                                       std::int32_t to, const std::atomic<bool>* cancel)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return Error{errno, std::string("cannot write ") + path + ": " + std::strerror(errno)};

    std::int64_t expected = -1;
    std::int64_t received = 0;
    std::int32_t lastShown = -1;
    bool writeFailed = false;
    QNHttpTransfer::Callbacks callbacks;
    callbacks.onResponse = [&](const QNHttpResponse& response) {
        expected = response.expectedContentLength;
        received = 0;
        if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) < 0)
            writeFailed = true;
    };
    callbacks.onData = [&](const std::uint8_t* data, std::size_t size) {
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                writeFailed = true;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        received += static_cast<std::int64_t>(size);
        if (progress && expected > 0) {
            const auto position = static_cast<std::int32_t>(from + (to - from) * std::min<std::int64_t>(received, expected) / expected);
            if (position != lastShown) {
                progress->SetPos(position, true);
                lastShown = position;
            }
        }
        return true;
    };
    QNURLRequest request(url, "GET");
    const auto result = QNHttpTransfer::perform(request, callbacks, cancel);
    const bool closed = ::close(fd) == 0;
    if (writeFailed || !closed)
        return Error{EIO, "cannot write " + path};
    if (result.errorCode != 0)
        return Error{result.errorCode, result.errorDescription};
    if (result.response.statusCode >= 400) {
        const auto status = static_cast<int>(result.response.statusCode);
        return Error{status, "HTTP " + std::to_string(status) + " (" +
                                 QNHttpTransfer::localizedStringForStatusCode(status) + ")"};
    }
    if (progress)
        progress->SetPos(to, true);
    return std::nullopt;
}
