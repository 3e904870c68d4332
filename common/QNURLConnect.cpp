/*
 * Sends form-encoded requests in two ways. The direct way runs the exchange on the calling thread
 * and gathers the body in a local buffer. The other runs it on a detached thread that posts each
 * event to the caller's run loop, where the delegate's methods are then called; getResponseSync2
 * builds a waiting call on top by turning that loop until the delegate goes inactive.
 */
#include "common/QNURLConnect.h"

#include <strings.h>
#include <thread>

#include "common/QNException.h"
#include "common/QNRunLoop.h"
#include "common/QNUtilCodec.h"
#include "common/QNUtilSystem.h"

namespace {

[[noreturn]] void raiseNoResponse(const std::string& description, const std::string& address)
{
    throw QNException(QNExceptionName::kURLConnect, 0,
                      (description.empty() ? std::string("nothing download data.") : description) + " : " + address);
}

} // namespace

std::string QNURLConnect::createParam(const QNFormParams& params)
{
    std::string body;
    for (const auto& [key, value] : params) {
        if (!body.empty())
            body += '&';
        // Only the value is encoded, so a key has to be form-safe already: a = "x y" and b = "1&2"
        // give a=x+y&b=1%262.
        body += key + "=" + QNUtil::urlEnc(value);
    }
    return body;
}

std::string QNURLConnect::httpUrl(const std::string& address)
{
    if (::strncasecmp(address.c_str(), "http://", 7) == 0)
        return address;
    return "http://" + address;
}

QNURLRequest QNURLConnect::makeRequest(const std::string& address, const QNFormParams& params,
                                       const std::string& method)
{
    QNURLRequest request(address, method);
    request.setHTTPBody(createParam(params));
    return request;
}

std::pair<QNHttpResponse, QNBytes> QNURLConnect::sendSynchronousRequest(const QNURLRequest& request,
                                                                        std::size_t maxBytes)
{
    QNBytes body;
    bool tooLarge = false;
    QNHttpTransfer::Callbacks callbacks;
    // A new response discards bytes gathered before it, so the result holds just the final
    // answer's body.
    callbacks.onResponse = [&](const QNHttpResponse&) { body.clear(); };
    callbacks.onData = [&](const std::uint8_t* data, std::size_t size) {
        // Checked before appending, so the buffer never grows past maxBytes; a body of exactly
        // that size is still accepted.
        if (body.size() + size > maxBytes) {
            tooLarge = true;
            return false;
        }
        body.insert(body.end(), data, data + size);
        return true;
    };
    const auto result = QNHttpTransfer::perform(request, callbacks);
    // Tested first, so that the caller reads the size limit as the cause and not the transfer's
    // own text for a stopped exchange.
    if (tooLarge)
        raiseNoResponse("response larger than " + std::to_string(maxBytes) + " bytes", request.url());
    // Status 0 is the default that no answer has overwritten, so it counts as no response even
    // without an error code.
    if (result.errorCode != 0 || result.response.statusCode == 0)
        raiseNoResponse(result.errorDescription, request.url());
    return {result.response, std::move(body)};
}

QNBytes QNURLConnect::checkedBody(const std::string& address, const QNHttpResponse& response, QNBytes body)
{
    // Other success codes raise as well: 204 ends in an exception with code 204.
    if (response.statusCode != 200) {
        const int status = static_cast<int>(response.statusCode);
        throw QNException(QNExceptionName::kHttp, status,
                          "HTTP " + std::to_string(status) + " (" +
                              QNHttpTransfer::localizedStringForStatusCode(status) + ") : " + address);
    }
    return body;
}

QNBytes QNURLConnect::getResponseSync3(const std::string& address, const QNFormParams& params,
                                       const std::string& method)
{
    auto [response, body] = sendSynchronousRequest(makeRequest(address, params, method));
    return checkedBody(address, response, std::move(body));
}

void QNURLConnect::getResponseASync2(const std::string& address, const QNFormParams& params, const std::string& method,
                                     std::shared_ptr<QNURLConnectDelegate> delegate)
{
    // Fetched before the thread starts, because current() inside it would return the worker's own
    // loop, which nobody runs.
    auto loop = QNRunLoop::current();
    auto request = std::make_shared<QNURLRequest>(makeRequest(address, params, method));
    try {
        std::thread([loop, request, delegate] {
            QNHttpTransfer::Callbacks callbacks;
            callbacks.onResponse = [&](const QNHttpResponse& response) {
                loop->post([delegate, response] { delegate->didReceiveResponse(response); });
            };
            callbacks.onData = [&](const std::uint8_t* data, std::size_t size) {
                // The bytes are copied into the posted work, as the pointer is good only during
                // the callback while the delegate sees them later.
                loop->post([delegate, piece = QNBytes(data, data + size)] { delegate->didReceiveData(piece); });
                return true;
            };
            const auto result = QNHttpTransfer::perform(*request, callbacks);
            // One of the two closing events is posted last, and the queue keeps its order, so the
            // delegate gets the response and data before it goes inactive.
            if (result.errorCode != 0)
                loop->post(
                    [delegate, result] { delegate->didFailWithError(result.errorCode, result.errorDescription); });
            else
                loop->post([delegate] { delegate->didFinishLoading(); });
        }).detach();
    } catch (const std::system_error&) {
        throw QNException(QNExceptionName::kURLConnect, 0, "NSURLConnection init error.");
    }
}

QNBytes QNURLConnect::getResponseSync(const std::string& address, const QNFormParams& params)
{
    return getResponseSync3(httpUrl(address), params, "POST");
}

QNBytes QNURLConnect::getResponseSync2(const std::string& address, const QNFormParams& params)
{
    const std::string url = httpUrl(address);
    auto delegate = std::make_shared<QNURLConnectDelegate>();
    getResponseASync2(url, params, "POST", delegate);
    auto loop = QNRunLoop::current();
    // Each turn waits up to 100 ms for events. Other work queued on this thread's loop runs here
    // too, so callers have to expect it.
    while (delegate->active())
        loop->runOnce();
    if (!delegate->response())
        raiseNoResponse(delegate->error() ? delegate->error()->description : std::string(), url);
    return checkedBody(url, *delegate->response(), delegate->data());
}

void QNURLConnect::getResponseASync(const std::string& address, const QNFormParams& params,
                                    std::shared_ptr<QNURLConnectDelegate> delegate)
{
    getResponseASync2(httpUrl(address), params, "POST", std::move(delegate));
}
