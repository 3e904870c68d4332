#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/QNHttpTransfer.h"
#include "common/QNTypes.h"
#include "common/QNURLConnectDelegate.h"

// Request parameters in the order they are sent.
using QNFormParams = std::vector<std::pair<std::string, std::string>>;

// Form-encoded HTTP requests. The waiting calls block the calling thread; failures raise
// QNException: "QNEXHttpException" (status other than 200, code = status) or
// "QNURLConnectException" (no response). Safe from any thread.
class QNURLConnect final {
public:
    // Answers larger than this are refused rather than held in memory.
    static constexpr std::size_t kMaxResponseBytes = 256u * 1024u * 1024u;

    // key=urlEnc(value) joined with "&".
    static std::string createParam(const QNFormParams& params);
    // Sends and waits; the body of a 200 answer.
    static QNBytes getResponseSync3(const std::string& address, const QNFormParams& params,
                                    const std::string& method = "POST");
    // Starts the request and returns; the events reach the delegate on the calling thread's run
    // loop (QNRunLoop), which that thread must keep running.
    static void getResponseASync2(const std::string& address, const QNFormParams& params, const std::string& method,
                                  std::shared_ptr<QNURLConnectDelegate> delegate);
    // Older forms: POST to httpUrl(address).
    static QNBytes getResponseSync(const std::string& address, const QNFormParams& params);
    // Runs the calling thread's run loop with its own delegate until the transfer ends.
    static QNBytes getResponseSync2(const std::string& address, const QNFormParams& params);
    static void getResponseASync(const std::string& address, const QNFormParams& params,
                                 std::shared_ptr<QNURLConnectDelegate> delegate);

    // Sends a ready-made request and waits: {response, body}. Raises "QNURLConnectException"
    // when there is no response; the status is the caller's to judge.
    static std::pair<QNHttpResponse, QNBytes> sendSynchronousRequest(const QNURLRequest& request,
                                                                     std::size_t maxBytes = kMaxResponseBytes);

    // "http://" + address unless it already starts with it (letter case ignored).
    static std::string httpUrl(const std::string& address);

private:
    static QNURLRequest makeRequest(const std::string& address, const QNFormParams& params, const std::string& method);
    static QNBytes checkedBody(const std::string& address, const QNHttpResponse& response, QNBytes body);
};
