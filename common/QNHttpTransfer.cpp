/*
 * Runs one HTTP exchange per call of perform on the calling thread, using libcurl's multi
 * interface so that cancellation and a deadline are checked while it waits. libcurl calls
 * onHeader, onBody and the body readers from inside that loop; they share a TransferState, through
 * which onHeader vets redirects and delivers the final response before onBody passes on its data.
 * After the loop, the curl code and the marks left in the state are turned into the Result. The CA
 * bundle and limits are process-wide behind a mutex, while open connections are kept per thread.
 */
#include "common/QNHttpTransfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/QNHttpCancelScope.h"

namespace {

using Clock = std::chrono::steady_clock;

// curl_global_init has to finish before other libcurl use; call_once makes threads that arrive
// together wait for the one running it.
std::once_flag g_curlInit;
// Guards g_caBundle and g_limits. Readers take copies under the lock, so no exchange holds it
// while it runs.
std::mutex g_settingsMutex;
std::optional<std::string> g_caBundle;
QNHttpTransfer::Limits g_limits;

// How often a waiting exchange looks at its cancel flag and deadline.
constexpr std::chrono::milliseconds kPollInterval(100);
// The piece of a body file read and sent at once: large enough that a big upload is not held
// back by many small writes, small enough that memory stays flat.
constexpr long kUploadBufferBytes = 512 * 1024;

// The calling thread's caches of open connections, TLS sessions and name look-ups, shared by
// every exchange the thread makes: a synchronisation of many pages then opens one connection to
// the web library and one per storage host instead of one per request. libcurl does not let
// threads share one connection cache, so each thread keeps its own. A forked child leaves the
// parent's connections alone: closing them would end the parent's TLS sessions.
class ThreadConnections final {
public:
    ThreadConnections() = default;
    ThreadConnections(const ThreadConnections&) = delete;
    ThreadConnections& operator=(const ThreadConnections&) = delete;
    ~ThreadConnections()
    {
        if (m_share && m_owner == ::getpid())
            curl_share_cleanup(m_share);
    }

    // The share handle of this thread; nullptr when it cannot be made (the exchange then opens
    // its own connection).
    CURLSH* share()
    {
        if (m_share && m_owner != ::getpid())
            m_share = nullptr; // inherited across fork(): the parent's, not ours to close
        if (!m_share) {
            m_share = curl_share_init();
            // Remembering the creating process is what lets a later call notice that it runs in a
            // forked child.
            m_owner = ::getpid();
            if (m_share) {
                // No lock functions are set on the share, which is valid only as long as a single
                // thread uses it.
                curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
                curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
                curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            }
        }
        return m_share;
    }

private:
    CURLSH* m_share = nullptr;
    pid_t m_owner = 0;
};

thread_local ThreadConnections t_connections;

// What perform and the curl callbacks have in common during one exchange. pending gathers the
// headers of the response being read and reaches result only when that response is the final one.
// A non-empty refusedRedirect tells perform why onHeader stopped the transfer.
struct TransferState {
    const QNHttpTransfer::Callbacks* callbacks = nullptr;
    CURL* curl = nullptr;
    QNURLRequest::Purpose purpose = QNURLRequest::Purpose::Message;
    std::string originalURL;
    QNHttpResponse pending;
    QNHttpTransfer::Result* result = nullptr;
    bool responseDelivered = false;
    std::int64_t received = 0;
    std::string refusedRedirect;
};

// Strips spaces and tabs from both ends and line ends from the back, so the bare CRLF that closes
// a header block becomes an empty string, which onHeader tests for.
std::string trim(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    return text.substr(start);
}

struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
};

// Scheme, host and port of `location` read against `base`; nullopt when it is not an address.
std::optional<Origin> originOf(const std::string& base, const std::string& location)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    // Setting a second URL on the same handle resolves it against the first: a location "c" read
    // against the path /a/b gives /a/c, and a full address replaces the base.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    Origin origin;
    for (auto [part, field] : {std::pair{CURLUPART_SCHEME, &origin.scheme}, std::pair{CURLUPART_HOST, &origin.host},
                               std::pair{CURLUPART_PORT, &origin.port}}) {
        char* text = nullptr;
        // The default port is filled in when none is written, so an https address without a port
        // and one with 443 compare equal.
        if (curl_url_get(url.get(), part, &text, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) != CURLUE_OK)
            return std::nullopt;
        *field = text;
        // libcurl allocates the text, so it is copied into the field and released with libcurl's
        // own function.
        curl_free(text);
    }
    return origin;
}

// Schemes and hosts do not depend on letter case, so comparing them exactly would refuse redirects
// to the same server.
bool sameText(const std::string& a, const std::string& b)
{
    return ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Whether a request of the purpose that began at `original` may follow a redirect from
// `current` to `location`.
bool redirectAllowed(QNURLRequest::Purpose purpose, const std::string& original, const std::string& current,
                     const std::string& location)
{
    // The location is resolved against the address that sent it, but judged against the first
    // address, so a chain of redirects cannot drift away from it one step at a time.
    const auto from = originOf(original, original);
    const auto to = originOf(current, location);
    if (!from || !to)
        return false;
    if (sameText(from->scheme, "https") && !sameText(to->scheme, "https"))
        return false; // never from https to plain http
    // Downloads may move to another host. Other purposes must keep scheme, host and port, so even
    // a change from http to https on the same host is refused for them.
    if (purpose == QNURLRequest::Purpose::Download)
        return true;
    return sameText(from->scheme, to->scheme) && sameText(from->host, to->host) && from->port == to->port;
}

// Called by libcurl for one header line at a time, including the status line and the closing blank
// line. Returning anything but the number of bytes given makes libcurl end the transfer with a
// write error.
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
        // A line without a colon is skipped; only the first colon splits, so values may contain
        // more of them.
        if (auto colon = text.find(':'); colon != std::string::npos)
            state->pending.headers.emplace_back(trim(text.substr(0, colon)), trim(text.substr(colon + 1)));
        return size * count;
    }
    // The blank line ends one response's headers.
    long status = 0;
    curl_easy_getinfo(state->curl, CURLINFO_RESPONSE_CODE, &status);
    char* url = nullptr;
    curl_easy_getinfo(state->curl, CURLINFO_EFFECTIVE_URL, &url);
    const std::string current = url ? url : "";
    const auto location = state->pending.header("Location");
    // A 3xx status without a Location, such as a usual 304, is no redirect here and is delivered
    // as the final response.
    const bool redirect = status >= 300 && status < 400 && location;
    if (redirect && !redirectAllowed(state->purpose, state->originalURL, current, *location)) {
        state->refusedRedirect = *location;
        return 0; // stops the transfer before the redirect is followed
    }
    // Interim answers and redirects about to be followed stay hidden from the caller: of 100, 302
    // with a Location, and 200, only the 200 is delivered.
    if (status < 200 || redirect)
        return size * count;
    state->pending.statusCode = status;
    state->pending.url = current;
    if (auto length = state->pending.header("Content-Length")) {
        char* end = nullptr;
        const long long value = std::strtoll(length->c_str(), &end, 10);
        // The number counts only when it is read to the end of the text, so "12abc" or a negative
        // value leaves the expected length as it was.
        if (end && *end == '\0' && value >= 0)
            state->pending.expectedContentLength = value;
    }
    // The result is filled in before onResponse runs, and received restarts so that it counts this
    // response's body.
    state->result->response = state->pending;
    state->responseDelivered = true;
    state->received = 0;
    if (state->callbacks->onResponse)
        state->callbacks->onResponse(state->pending);
    return size * count;
}

// The body of a request sent from a file, read piece by piece as curl sends it.
struct BodyFile {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file{nullptr, &std::fclose};
    std::int64_t size = 0;
};

size_t onReadBody(char* buffer, size_t size, size_t count, void* user)
{
    auto* body = static_cast<BodyFile*>(user);
    // Zero tells curl that the body is complete, so a read error must be reported as an abort
    // instead of passing for the end of the file.
    const size_t got = std::fread(buffer, 1, size * count, body->file.get());
    return got == 0 && std::ferror(body->file.get()) ? CURL_READFUNC_ABORT : got;
}

// curl rewinds the body to send it again (a redirect, a reused connection the server closed).
int onSeekBody(void* user, curl_off_t offset, int origin)
{
    // A successful seek also clears the end-of-file mark, so the body can be read again. CANTSEEK
    // leaves curl free to try another way.
    auto* body = static_cast<BodyFile*>(user);
    return ::fseeko(body->file.get(), static_cast<off_t>(offset), origin) == 0 ? CURL_SEEKFUNC_OK
                                                                               : CURL_SEEKFUNC_CANTSEEK;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<TransferState*>(user);
    const size_t bytes = size * count;
    // Bytes are counted before the receiver sees them, and also when there is no onData and the
    // body is dropped. The count feeds the deadline in perform.
    state->received += static_cast<std::int64_t>(bytes);
    if (state->callbacks->onData && !state->callbacks->onData(reinterpret_cast<const std::uint8_t*>(data), bytes)) {
        // The mark lets perform tell this stop from a genuine write error, since curl reports both
        // with the same code.
        state->result->stoppedByReceiver = true;
        return 0; // makes curl stop with a write error
    }
    return bytes;
}

// The moment the exchange must have ended: the base deadline plus the time the largest known
// size of it takes at the size rate.
Clock::time_point deadlineOf(Clock::time_point start, std::chrono::milliseconds base,
                             const QNHttpTransfer::Limits& limits, std::int64_t size)
{
    // The rate is in bytes per second: 50,000,000 bytes at 100,000 give 500,000 ms, or 500 seconds
    // on top of the base. A rate of zero or less adds nothing.
    const auto forSize = std::chrono::milliseconds(limits.sizeRate > 0 ? size * 1000 / limits.sizeRate : 0);
    return start + base + forSize;
}

} // namespace

// Names match without regard to case, and the first of several equal headers wins; the others
// remain in headers.
std::optional<std::string> QNHttpResponse::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (::strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return std::nullopt;
}

// Both nullopt and an empty path remove the setting, so perform then leaves curl's default
// certificate sources in place.
void QNHttpTransfer::SetCABundle(const std::optional<std::string>& path)
{
    std::lock_guard lock(g_settingsMutex);
    g_caBundle = path && !path->empty() ? path : std::nullopt;
}

void QNHttpTransfer::SetLimits(const Limits& limits)
{
    std::lock_guard lock(g_settingsMutex);
    g_limits = limits;
}

QNHttpTransfer::Limits QNHttpTransfer::limits()
{
    std::lock_guard lock(g_settingsMutex);
    return g_limits;
}

std::optional<std::string> QNHttpTransfer::CABundle()
{
    std::lock_guard lock(g_settingsMutex);
    return g_caBundle;
}

// Blocks until the exchange ends, and the callbacks run on the calling thread within this call.
// Transfer failures are reported in the Result's fields, while an HTTP error status is an ordinary
// response and sets no error code.
QNHttpTransfer::Result QNHttpTransfer::perform(const QNURLRequest& request, const Callbacks& callbacks,
                                               const std::atomic<bool>* cancelFlag)
{
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Result result;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), &curl_multi_cleanup);
    if (!curl || !multi) {
        result.errorCode = CURLE_FAILED_INIT;
        result.errorDescription = "transfer could not be created";
        return result;
    }
    BodyFile bodyFile;
    if (const auto& path = request.bodyFile()) {
        // A body is a file of the caller's own folders: never one a symbolic link leads to.
        const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            // On success the stream owns the descriptor and closes it; on failure the descriptor
            // is still ours to close.
            bodyFile.file.reset(::fdopen(fd, "rb"));
            if (!bodyFile.file)
                ::close(fd);
        }
        struct stat info { };
        // Type and size are taken from the opened descriptor, not the path, so they describe the
        // very file that will be sent even if the path is replaced meanwhile. Directories and
        // devices are rejected.
        if (!bodyFile.file || ::fstat(::fileno(bodyFile.file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
            result.errorCode = CURLE_READ_ERROR;
            result.errorDescription = "could not read " + *path;
            return result;
        }
        bodyFile.size = static_cast<std::int64_t>(info.st_size);
    }
    // One copy serves the whole exchange, so a later SetLimits affects only exchanges that start
    // after it. The class name is needed because the local variable hides the method.
    const Limits limits = QNHttpTransfer::limits();
    TransferState state;
    state.callbacks = &callbacks;
    state.curl = curl.get();
    state.result = &result;
    state.purpose = request.purpose();
    state.originalURL = request.url();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url().c_str());
    // Connections held in the share outlast the easy and multi handles of this call, which is what
    // makes reuse between calls possible.
    if (CURLSH* share = t_connections.share())
        curl_easy_setopt(c, CURLOPT_SHARE, share);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // libcurl's own guard against a downgrade; onHeader applies the rest of the purpose's rule.
    const bool https = ::strncasecmp(request.url().c_str(), "https:", 6) == 0;
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // Keeps libcurl from using signals for time-outs, which would not suit a process with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (auto bundle = CABundle()) {
        // The bundle is joined by the system's certificate directory, so setting one adds to those
        // authorities instead of replacing them.
        curl_easy_setopt(c, CURLOPT_CAINFO, bundle->c_str());
        curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    // A server that answers nothing, or trickles, for the time-out ends the exchange.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.timeoutSeconds()));
    // A limit of 0 would switch curl's slow-transfer check off, so at least 1 byte per second is
    // demanded, measured over the request's time-out.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, limits.minimumRate));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.timeoutSeconds()));
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);

    const std::string& method = request.method();
    if (bodyFile.file) {
        // Upload mode sends a PUT by itself; another method only replaces the word in the request
        // line, and the body is still read from the file.
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        if (method != "PUT")
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
        // With the size known in advance curl can announce a Content-Length instead of sending the
        // body in chunks.
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bodyFile.size));
        curl_easy_setopt(c, CURLOPT_READFUNCTION, onReadBody);
        curl_easy_setopt(c, CURLOPT_READDATA, &bodyFile);
        curl_easy_setopt(c, CURLOPT_SEEKFUNCTION, onSeekBody);
        curl_easy_setopt(c, CURLOPT_SEEKDATA, &bodyFile);
        curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferBytes);
    } else if (method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes, which would otherwise end it. curl
        // does not copy the data, so the request must stay unchanged until the exchange is over.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body().size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body().data());
    } else if (method == "HEAD") {
        // Tells curl that no body follows; a HEAD answer may announce a length, and curl would
        // otherwise wait for those bytes.
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (method == "PUT") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "PUT");
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body().size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body().data());
    } else {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
        // Setting post fields makes curl send a body, so they are left out for a plain GET or
        // DELETE.
        if (!request.body().empty()) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body().size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body().data());
        }
    }

    curl_slist* headers = nullptr;
    bool hasContentType = false;
    bool hasExpect = false;
    for (const auto& [name, value] : request.headerFields()) {
        // curl_slist_append copies the text, so the temporary string may go at once; the list
        // itself must last until the transfer is over.
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
        hasContentType = hasContentType || ::strcasecmp(name.c_str(), "Content-Type") == 0;
        hasExpect = hasExpect || ::strcasecmp(name.c_str(), "Expect") == 0;
    }
    if (!hasContentType && (method == "POST"))
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    // A name without a value removes the header. curl would otherwise add "Expect: 100-continue"
    // to larger bodies and pause for the server's go-ahead.
    if (!hasExpect)
        headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    // The multi interface lets this thread look at the cancel flag and the deadline every
    // poll interval, also while the server sends nothing.
    const auto start = Clock::now();
    // A deadline given by the request replaces the general one; the allowance for size is added to
    // either.
    const auto base = request.deadline().value_or(limits.deadline);
    const auto bodySize = bodyFile.file ? bodyFile.size : static_cast<std::int64_t>(request.body().size());
    // Two sources count: the flag passed to this call and the flags of the scopes open on this
    // thread.
    auto cancelled = [cancelFlag] { return (cancelFlag && cancelFlag->load()) || QNHttpCancelScope::cancelled(); };
    CURLcode code = CURLE_OK;
    curl_multi_add_handle(multi.get(), c);
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        // Completion is checked before cancellation and the deadline, so an exchange that has just
        // finished keeps its own outcome even if the flag was set meanwhile.
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi.get(), &left))
                if (message->msg == CURLMSG_DONE && message->easy_handle == c)
                    code = message->data.result;
            break;
        }
        if (cancelled()) {
            code = CURLE_ABORTED_BY_CALLBACK;
            std::snprintf(errorBuffer, sizeof errorBuffer, "the exchange was cancelled");
            break;
        }
        // The largest size known so far is used, so the deadline moves out while data arrives
        // without an announced length. With a base of 60 seconds and a rate of 1,000,000,
        // 30,000,000 received bytes allow 90 seconds.
        const std::int64_t size =
            std::max({bodySize, state.received, state.responseDelivered ? result.response.expectedContentLength : 0});
        if (Clock::now() >= deadlineOf(start, base, limits, size)) {
            code = CURLE_OPERATION_TIMEDOUT;
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
            std::snprintf(errorBuffer, sizeof errorBuffer, "the exchange did not end within %lld seconds",
                          static_cast<long long>(seconds));
            break;
        }
        // Returns early when a socket becomes ready, so the interval delays only the checks and
        // not the data.
        curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(kPollInterval.count()), nullptr);
    }
    // The handle leaves the multi handle before its header list is freed, because curl may use the
    // list for as long as the transfer is attached.
    curl_multi_remove_handle(multi.get(), c);
    curl_slist_free_all(headers);
    if (code != CURLE_OK) {
        // Both marks are read from the code before a refused redirect replaces it. curl's
        // connection and low-speed time-outs share the code of the deadline above, so they set
        // timedOut too.
        result.cancelled = code == CURLE_ABORTED_BY_CALLBACK;
        result.timedOut = code == CURLE_OPERATION_TIMEDOUT;
        if (!state.refusedRedirect.empty()) {
            result.redirectRefused = true;
            // Returning 0 from onHeader surfaced as a write error, which would hide the cause. The
            // location is cut to 200 characters so that, with the 23 before it, the message fits
            // curl's 256-byte buffer.
            code = CURLE_UNSUPPORTED_PROTOCOL;
            std::snprintf(errorBuffer, sizeof errorBuffer, "redirect not followed: %s",
                          state.refusedRedirect.substr(0, 200).c_str());
        }
        // A stop asked for by onData is not a failure: the error fields stay untouched and
        // stoppedByReceiver alone reports it.
        if (!(code == CURLE_WRITE_ERROR && result.stoppedByReceiver)) {
            result.errorCode = static_cast<int>(code);
            result.errorDescription = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
        }
    }
    // The exchange succeeded without onHeader delivering a response, so only the status curl
    // recorded is filled in and onResponse has not been called.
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
    case 100:
        return "continue";
    case 200:
        return "no error";
    case 201:
        return "created";
    case 204:
        return "no content";
    case 206:
        return "partial content";
    case 301:
        return "moved permanently";
    case 302:
        return "found";
    case 304:
        return "not modified";
    case 400:
        return "bad request";
    case 401:
        return "unauthorized";
    case 403:
        return "forbidden";
    case 404:
        return "not found";
    case 405:
        return "method not allowed";
    case 408:
        return "request timed out";
    case 409:
        return "conflict";
    case 410:
        return "no longer exists";
    case 411:
        return "length required";
    case 412:
        return "precondition failed";
    case 413:
        return "request too large";
    case 416:
        return "requested range not satisfiable";
    case 500:
        return "internal server error";
    case 501:
        return "unimplemented";
    case 502:
        return "bad gateway";
    case 503:
        return "service unavailable";
    case 504:
        return "gateway timed out";
    default:
        // Codes without a text of their own fall back to their class: 207 gives "success" and 418
        // "client error". Whatever lies outside 200 to 499 ends at the last line.
        if (status >= 200 && status < 300)
            return "success";
        if (status >= 300 && status < 400)
            return "redirected";
        if (status >= 400 && status < 500)
            return "client error";
        return "server error";
    }
}
