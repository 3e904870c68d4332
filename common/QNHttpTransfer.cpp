#include "QNHttpTransfer.h"

#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <strings.h>

namespace {

std::once_flag g_curlInit;
std::mutex g_settingsMutex;
std::optional<std::string> g_caBundle;

struct TransferState {
    const QNHttpTransfer::Callbacks* callbacks = nullptr;
    const std::atomic<bool>* cancelFlag = nullptr;
    CURL* curl = nullptr;
    QNHttpResponse pending;
    QNHttpTransfer::Result* result = nullptr;
    bool responseDelivered = false;
};

std::string trim(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    return text.substr(start);
}

size_t onHeader(char* buffer, size_t size, size_t count, void* user)
{
    auto* state = static_cast<TransferState*>(user);
    const std::string line(buffer, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        state->pending = QNHttpResponse{}; // a new response (after a redirect or a 100 Continue)
        return size * count;
    }
    const std::string text = trim(line);
    if (!text.empty()) {
        if (auto colon = text.find(':'); colon != std::string::npos)
            state->pending.headers.emplace_back(trim(text.substr(0, colon)), trim(text.substr(colon + 1)));
        return size * count;
    }
    // The blank line ends one response's headers.
    long status = 0;
    curl_easy_getinfo(state->curl, CURLINFO_RESPONSE_CODE, &status);
    const bool redirect = status >= 300 && status < 400 && state->pending.header("Location");
    if (status < 200 || redirect)
        return size * count;
    state->pending.statusCode = status;
    char* url = nullptr;
    curl_easy_getinfo(state->curl, CURLINFO_EFFECTIVE_URL, &url);
    state->pending.url = url ? url : "";
    if (auto length = state->pending.header("Content-Length")) {
        char* end = nullptr;
        const long long value = std::strtoll(length->c_str(), &end, 10);
        if (end && *end == '\0' && value >= 0)
            state->pending.expectedContentLength = value;
    }
    state->result->response = state->pending;
    state->responseDelivered = true;
    if (state->callbacks->onResponse)
        state->callbacks->onResponse(state->pending);
    return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<TransferState*>(user);
    const size_t bytes = size * count;
    if (state->callbacks->onData &&
        !state->callbacks->onData(reinterpret_cast<const std::uint8_t*>(data), bytes)) {
        state->result->stoppedByReceiver = true;
        return 0; // makes curl stop with a write error
    }
    return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* state = static_cast<TransferState*>(user);
    return state->cancelFlag && state->cancelFlag->load() ? 1 : 0;
}

} // namespace

std::optional<std::string> QNHttpResponse::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (::strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return std::nullopt;
}

void QNHttpTransfer::SetCABundle(const std::optional<std::string>& path)
{
    std::lock_guard lock(g_settingsMutex);
    g_caBundle = path && !path->empty() ? path : std::nullopt;
}

std::optional<std::string> QNHttpTransfer::CABundle()
{
    std::lock_guard lock(g_settingsMutex);
    return g_caBundle;
}

QNHttpTransfer::Result QNHttpTransfer::perform(const QNURLRequest& request, const Callbacks& callbacks,
                                               const std::atomic<bool>* cancelFlag)
{
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Result result;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        result.errorCode = CURLE_FAILED_INIT;
        result.errorDescription = "transfer could not be created";
        return result;
    }
    TransferState state;
    state.callbacks = &callbacks;
    state.cancelFlag = cancelFlag;
    state.curl = curl.get();
    state.result = &result;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url().c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (auto bundle = CABundle()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, bundle->c_str());
        curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    // The time-out is for a stalled exchange, not for a long download that keeps moving.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.timeoutSeconds()));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.timeoutSeconds()));
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state);

    const std::string& method = request.method();
    if (method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body().size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body().data());
    } else if (method == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (method == "PUT") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "PUT");
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body().size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body().data());
    } else {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (!request.body().empty()) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body().size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body().data());
        }
    }

    curl_slist* headers = nullptr;
    bool hasContentType = false;
    bool hasExpect = false;
    for (const auto& [name, value] : request.headerFields()) {
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
        hasContentType = hasContentType || ::strcasecmp(name.c_str(), "Content-Type") == 0;
        hasExpect = hasExpect || ::strcasecmp(name.c_str(), "Expect") == 0;
    }
    if (!hasContentType && (method == "POST"))
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    if (!hasExpect)
        headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    const CURLcode code = curl_easy_perform(c);
    curl_slist_free_all(headers);
    if (code != CURLE_OK) {
        result.cancelled = code == CURLE_ABORTED_BY_CALLBACK;
        if (!(code == CURLE_WRITE_ERROR && result.stoppedByReceiver)) {
            result.errorCode = static_cast<int>(code);
            result.errorDescription = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
        }
    }
    if (!state.responseDelivered && code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        result.response.statusCode = status;
    }
    return result;
}

std::string QNHttpTransfer::localizedStringForStatusCode(long status)
{
    switch (status) {
    case 100: return "continue";
    case 200: return "no error";
    case 201: return "created";
    case 204: return "no content";
    case 206: return "partial content";
    case 301: return "moved permanently";
    case 302: return "found";
    case 304: return "not modified";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 408: return "request timed out";
    case 409: return "conflict";
    case 410: return "no longer exists";
    case 411: return "length required";
    case 412: return "precondition failed";
    case 413: return "request too large";
    case 416: return "requested range not satisfiable";
    case 500: return "internal server error";
    case 501: return "unimplemented";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    default:
        if (status >= 200 && status < 300) return "success";
        if (status >= 300 && status < 400) return "redirected";
        if (status >= 400 && status < 500) return "client error";
        return "server error";
    }
}
