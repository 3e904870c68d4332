#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/QNURLRequest.h"

// What a server answered before its body: the final status and header fields (after redirects).
struct QNHttpResponse {
    long statusCode = 0;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    // -1 when the server did not say.
    std::int64_t expectedContentLength = -1;

    // The first field with that name, letter case ignored.
    std::optional<std::string> header(const std::string& name) const;
};

// One HTTP(S) exchange over libcurl on the calling thread. Certificates are always verified;
// extra trusted CAs can be named with SetCABundle (tests, self-hosted servers). Only http and
// https are spoken, also across redirects, and the request's purpose limits where a redirect may
// lead (QNURLRequest::Purpose). Every exchange ends by its deadline, when it stalls below the
// minimum rate for the request's time-out, and within a second of its cancel flag (or the
// thread's QNHttpCancelScope) being set. Safe to use from several threads at once.
class QNHttpTransfer final {
public:
    // Time limits of every exchange. The deadline grows with the size of the exchange (the
    // request body, the announced or the received length, whichever is largest) at sizeRate.
    struct Limits {
        std::chrono::milliseconds deadline = std::chrono::minutes(2);
        long minimumRate = 1024; // bytes per second, held over the request's time-out
        long sizeRate = 16 * 1024; // bytes per second that the deadline allows for the size
    };

    struct Callbacks {
        // The response headers of the final answer arrived.
        std::function<void(const QNHttpResponse&)> onResponse;
        // A piece of the body arrived; return false to stop the transfer.
        std::function<bool(const std::uint8_t* data, std::size_t size)> onData;
    };
    struct Result {
        int errorCode = 0; // 0 = the exchange completed (whatever the HTTP status)
        std::string errorDescription;
        bool cancelled = false; // stopped through the cancel flag
        bool timedOut = false; // stopped by the deadline or the minimum rate
        bool redirectRefused = false; // a redirect the request's purpose does not allow
        bool stoppedByReceiver = false;
        QNHttpResponse response;
    };

    static Result perform(const QNURLRequest& request, const Callbacks& callbacks,
                          const std::atomic<bool>* cancelFlag = nullptr);

    // The limits of exchanges started from now on (process-wide; tests shorten them).
    static void SetLimits(const Limits& limits);
    static Limits limits();

    // Extra CA certificates (PEM file) trusted in addition to the system's; nullopt for none.
    static void SetCABundle(const std::optional<std::string>& path);
    static std::optional<std::string> CABundle();

    // The standard phrase of an HTTP status, in lower case ("not found").
    static std::string localizedStringForStatusCode(long status);
};
