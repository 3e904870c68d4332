/*
 * Serves HTTP by handing requests back and forth between libmicrohttpd's threads and a worker
 * pool. The callbacks collect a request into an Exchange, suspend its connection and post run() to
 * a worker. run() picks the message or store handler by method and path, turns the Reply into a
 * response, stores it in the Exchange and resumes the connection, after which onRequest is called
 * again and queues it. The Exchange has no lock: suspending and resuming pass it from one side to
 * the other. The constructor only prepares, bind() starts serving, and stop() drains the workers
 * before it ends the daemon.
 */
#include "tools/weblibd/WebLibServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <microhttpd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "tools/weblibd/FaultInjector.h"
#include "tools/weblibd/FormParams.h"
#include "tools/weblibd/StoreFiles.h"
#include "tools/weblibd/XmlAnswer.h"
#include "common/QNUtilCodec.h"

namespace weblibd {

namespace {
const char* const kHtmlErrorPage =
    "<!DOCTYPE html>\n<html><head><title>503 Service Unavailable</title></head>\n"
    "<body><h1>Service Unavailable</h1><hr><p>The server is temporarily unable to service your request.</p>"
    "</body></html>\n";

std::string readPem(const std::string& path, const char* what)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A failed open shows in the stream's state, but an empty file does not, so its text is tested
    // as well.
    if (!in || text.str().empty()) {
        throw std::runtime_error(std::string("cannot read the ") + what + " " + path);
    }
    return text.str();
}

// A path's "%XX" escapes decoded ("+" stays: it is a plus sign in a path).
std::string decodePath(std::string_view path)
{
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // "%41" becomes 4 * 16 + 1 = 65, the letter "A". An escape that is cut short or has other
        // characters, such as "%4" at the end or "%zz", is kept literally.
        if (path[i] == '%' && i + 2 < path.size() && QNUtil::hexDigitValue(path[i + 1]) >= 0 &&
            QNUtil::hexDigitValue(path[i + 2]) >= 0) {
            out += static_cast<char>(QNUtil::hexDigitValue(path[i + 1]) * 16 + QNUtil::hexDigitValue(path[i + 2]));
            i += 2;
        } else {
            out += path[i];
        }
    }
    return out;
}

// Gives an empty text for a null address or a family other than IPv4 and IPv6, since the buffer
// starts zeroed.
std::string addressText(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address && address->sa_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    } else if (address && address->sa_family == AF_INET6) {
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    }
    return text;
}

// A listening socket on host:port (port 0: the system chooses).
int listenOn(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return -1;
    }
    int fd = -1;
    // A host name can resolve to several addresses. They are tried in order until one can be bound
    // and listened on; each failure resets fd to -1, which keeps the loop going and is also the
    // result when none works.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            continue;
        }
        // Lets a restarted server bind its port while connections of the previous run are still in
        // TIME_WAIT.
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 128) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

// Asks the socket itself, because with a requested port of 0 only the system knows the number. The
// port is stored in network byte order, hence ntohs.
int boundPort(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return -1;
    }
    return address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}
} // namespace

// One request on its connection, from its request line to its answer.
struct WebLibServer::Exchange {
    std::string method;
    std::string target; // as sent: path and query, escaped
    std::string address; // the client's
    std::string body;
    // Once set it stays set: the rest of the body is read and thrown away, and run() answers with
    // status 413.
    bool bodyTooLarge = false;
    bool started = false; // the head was handed over
    bool dispatched = false; // a worker has it
    // Owned by the exchange from run() until onRequest queues it; if that never happens,
    // onCompleted releases it.
    MHD_Response* response = nullptr; // ready to send
    unsigned status = 0;
    bool drop = false; // close without answering
};

// What a handler decided, before any libmicrohttpd object exists. run() checks retryAfter first,
// then drop, and only then builds a response from the file or the body.
struct WebLibServer::Reply {
    unsigned status = MHD_HTTP_OK;
    std::string contentType;
    std::string body;
    int fd = -1; // a file to send instead of the body
    std::uint64_t fileSize = 0;
    bool drop = false;
    std::chrono::milliseconds retryAfter{0}; // ask again after this wait
};

// libmicrohttpd calls these on its own threads.
struct ServerCallbacks {
    static void* onUri(void* cls, const char* uri, MHD_Connection* connection)
    {
        // The returned pointer becomes *state in onRequest, and onCompleted deletes it.
        auto* exchange = new WebLibServer::Exchange;
        exchange->target = uri ? uri : "";
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        exchange->address = addressText(info ? info->client_addr : nullptr);
        (void)cls;
        return exchange;
    }

    static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* /*url*/, const char* method,
                                const char* /*version*/, const char* data, std::size_t* size, void** state)
    {
        auto* server = static_cast<WebLibServer*>(cls);
        auto* exchange = static_cast<WebLibServer::Exchange*>(*state);
        if (!exchange) {
            return MHD_NO;
        }
        // The first call brings only the head. Returning MHD_YES without queuing anything asks the
        // library to go on with the body.
        if (!exchange->started) {
            exchange->started = true;
            exchange->method = method;
            const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
            // This catches only a declared length. A chunked body has none, so the size is counted
            // again as the pieces arrive.
            if (length && std::strtoull(length, nullptr, 10) > WebLibServer::kMaxBody) {
                // Refused before a byte of it is read.
                MHD_Response* response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
                const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_CONTENT_TOO_LARGE, response);
                MHD_destroy_response(response);
                return queued;
            }
            return MHD_YES;
        }
        if (*size != 0) {
            if (!exchange->bodyTooLarge && exchange->body.size() + *size <= WebLibServer::kMaxBody) {
                exchange->body.append(data, *size);
            } else {
                // The flag has to outlast the clearing: the emptied body would otherwise accept
                // the next piece, and the tail of an oversized request would be handled as if it
                // were a whole one.
                exchange->bodyTooLarge = true;
                exchange->body.clear();
            }
            *size = 0;
            return MHD_YES;
        }
        // Reached when the connection has been resumed with an answer. Queuing takes the library's
        // own reference, so ours is given up straight away, and the pointer is cleared to keep
        // onCompleted from releasing it a second time.
        if (exchange->response) {
            const MHD_Result queued = MHD_queue_response(connection, exchange->status, exchange->response);
            MHD_destroy_response(exchange->response);
            exchange->response = nullptr;
            return queued;
        }
        if (exchange->drop) {
            // MHD_NO makes the library close the connection with no answer sent.
            return MHD_NO;
        }
        if (exchange->dispatched) {
            return MHD_YES; // resumed before its answer was set: cannot happen, wait again
        }
        exchange->dispatched = true;
        // Suspend first, post second: a quick worker could otherwise resume the connection before
        // it was suspended, and it would then stay suspended with nobody left to wake it.
        MHD_suspend_connection(connection);
        server->m_workers.post([server, connection, exchange] { server->run(connection, exchange, false); });
        return MHD_YES;
    }

    static void onCompleted(void* /*cls*/, MHD_Connection* /*connection*/, void** state,
                            MHD_RequestTerminationCode /*reason*/)
    {
        auto* exchange = static_cast<WebLibServer::Exchange*>(*state);
        // A response is still here when the connection ended before onRequest could queue it.
        if (exchange && exchange->response) {
            MHD_destroy_response(exchange->response);
        }
        delete exchange;
        *state = nullptr;
    }
};

// The order of the members matters: the options are moved in first because the later ones read
// them, and the dispatcher is built from the database and the clock. A null clock means the
// system's.
WebLibServer::WebLibServer(Options options, std::shared_ptr<ServerClock> clock)
    : m_options(std::move(options)),
      m_clock(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      m_db(m_options.dataDir),
      m_dispatcher(m_db, *m_clock, m_options.throttle),
      m_workers(m_options.workers)
{
    // Giving only one of the two paths also gets here, and reading the empty one throws, so a
    // half-configured server does not fall back to plain HTTP.
    if (!m_options.certPath.empty() || !m_options.keyPath.empty()) {
        m_certPem = readPem(m_options.certPath, "certificate");
        m_keyPem = readPem(m_options.keyPath, "key");
    }
}

WebLibServer::~WebLibServer()
{
    stop();
}

// Contains the bound port, so it is meaningful only once bind() has set m_port.
std::string WebLibServer::baseUrl() const
{
    bool tls = !m_options.certPath.empty();
    return std::string(tls ? "https" : "http") + "://" + m_options.host + ":" + std::to_string(m_port);
}

int WebLibServer::bind()
{
    // The socket is opened here and passed to the library, so that the real port is known before
    // the first request is served.
    const int fd = listenOn(m_options.host, m_options.port);
    m_port = fd >= 0 ? boundPort(fd) : -1;
    if (m_port <= 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("cannot listen on " + m_options.host + ":" + std::to_string(m_options.port));
    }
    {
        // Stored after the port is known, because the default address contains it, and before the
        // daemon starts, so that it is in place for the first request.
        auto lock = m_db.lock();
        m_db.setSetting("public_url", m_options.publicUrl.empty() ? baseUrl() : m_options.publicUrl);
    }
    const bool tls = !m_certPem.empty();
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (tls) {
        flags |= MHD_USE_TLS;
    }
    // The library reads this array up to the first MHD_OPTION_END. Without TLS the certificate and
    // key entries turn into that end mark, so they must stay last; an option added after them
    // would be ignored on plain HTTP.
    MHD_OptionItem options[] = {
        {MHD_OPTION_LISTEN_SOCKET, fd, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(kConnectionMemory), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(m_options.idleTimeoutSeconds), nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<intptr_t>(m_options.connectionsPerAddress), nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(m_options.connections), nullptr},
        {MHD_OPTION_THREAD_POOL_SIZE, 2, nullptr},
        {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&ServerCallbacks::onUri), this},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&ServerCallbacks::onCompleted), this},
        {tls ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END, 0, const_cast<char*>(m_certPem.c_str())},
        {tls ? MHD_OPTION_HTTPS_MEM_KEY : MHD_OPTION_END, 0, const_cast<char*>(m_keyPem.c_str())},
        {MHD_OPTION_END, 0, nullptr},
    };
    // The port argument is 0 because the listening socket is passed among the options, and the two
    // null pointers mean that no accept policy is installed.
    m_daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &ServerCallbacks::onRequest, this, MHD_OPTION_ARRAY,
                                options, MHD_OPTION_END);
    if (!m_daemon) {
        ::close(fd);
        m_port = -1;
        throw std::runtime_error(tls ? "cannot use the certificate " + m_options.certPath + " and key " +
                                           m_options.keyPath
                                     : "cannot serve on " + m_options.host);
    }
    return m_port;
}

void WebLibServer::listen()
{
    std::unique_lock lock(m_stateMutex);
    // The condition is tested before waiting, so a stop() that came earlier returns at once
    // instead of being missed.
    m_stoppedChanged.wait(lock, [this] { return m_stopped; });
}

int WebLibServer::start()
{
    return bind();
}

void WebLibServer::stop()
{
    {
        // Only the first caller gets past this block; later ones, the destructor included, return
        // at once. The mutex is released before the workers are drained, so it is not held during
        // that wait.
        std::lock_guard lock(m_stateMutex);
        if (m_stopped) {
            return;
        }
        m_stopped = true;
    }
    // Requests a worker holds (or a timer) are answered first: their connections are suspended,
    // and the library must not be stopped with suspended connections.
    m_workers.stop();
    if (m_daemon) {
        MHD_stop_daemon(m_daemon);
        m_daemon = nullptr;
    }
    m_stoppedChanged.notify_all();
}

// Runs on a worker while the connection is suspended. Each pass must end either by resuming the
// connection or by scheduling another pass; otherwise the client would wait for ever.
void WebLibServer::run(MHD_Connection* connection, Exchange* exchange, bool delayServed)
{
    Reply reply;
    try {
        if (exchange->bodyTooLarge) {
            reply.status = MHD_HTTP_CONTENT_TOO_LARGE;
        } else {
            const std::string target = exchange->target;
            const std::size_t query = target.find('?');
            // Without a "?" the position is npos, and substr then takes the whole target.
            const std::string path = decodePath(std::string_view(target).substr(0, query));
            // The patterns must match the whole decoded path, and each part is a single level:
            // "/store/thumbs/book1/cover.png" gives "thumbs", "book1" and "cover.png", while one
            // level more is a 404. They are static so that they are compiled only once.
            static const std::regex kMessage(R"(/Vellum/([A-Za-z]+))");
            static const std::regex kStore(R"(/store/(contents|thumbs)/([^/]+)/([^/]+))");
            // Holds iterators into path, which is therefore a named string that lives as long as
            // the match.
            std::smatch match;
            if (exchange->method == "POST" && std::regex_match(path, match, kMessage)) {
                reply = answerMessage(*exchange, match[1], delayServed);
            } else if (exchange->method == "GET" && std::regex_match(path, match, kStore)) {
                reply = answerStore(*exchange, match[1], match[2], match[3]);
            } else {
                reply.status = MHD_HTTP_NOT_FOUND;
                reply.contentType = "text/plain";
                reply.body = "not found\n";
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "weblibd: %s failed: %s\n", exchange->method.c_str(), e.what());
        // Starts again from an empty reply, so that nothing a handler had filled in before it
        // threw goes out with the 500.
        reply = Reply{};
        reply.status = MHD_HTTP_INTERNAL_SERVER_ERROR;
    }
    // The connection stays suspended and the exchange stays alive during the wait, but this worker
    // is free. The second pass carries true, which tells the handlers that the delay has been
    // served.
    if (reply.retryAfter.count() > 0) {
        m_workers.postAfter(reply.retryAfter, [this, connection, exchange] { run(connection, exchange, true); });
        return;
    }
    if (reply.drop) {
        exchange->drop = true;
    } else {
        // A response made from a descriptor owns it and closes it when destroyed. The body is
        // copied because reply ends with this method, before the library sends anything.
        MHD_Response* response = reply.fd >= 0 ? MHD_create_response_from_fd64(reply.fileSize, reply.fd)
                                               : MHD_create_response_from_buffer(reply.body.size(), reply.body.data(),
                                                                                 MHD_RESPMEM_MUST_COPY);
        if (response && !reply.contentType.empty()) {
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
        }
        exchange->response = response;
        exchange->status = reply.status;
        exchange->drop = response == nullptr;
    }
    if (m_options.logRequests) {
        // The query is cut off because it can carry message parameters. A dropped request is
        // logged with status 0.
        const std::string path = exchange->target.substr(0, exchange->target.find('?'));
        std::fprintf(stderr, "weblibd: %s %s -> %u\n", exchange->method.c_str(), decodePath(path).c_str(),
                     reply.drop ? 0u : reply.status);
    }
    // Must stay the last step: from here on a library thread may answer and delete the exchange,
    // so neither the log above nor any later code may read it after this call.
    MHD_resume_connection(connection);
}

WebLibServer::Reply WebLibServer::answerMessage(Exchange& exchange, const std::string& apiName, bool delayServed)
{
    Reply reply;
    if (!MessageDispatcher::knows(apiName)) {
        reply.status = MHD_HTTP_NOT_FOUND;
        reply.contentType = "text/plain";
        reply.body = "unknown message\n";
        return reply;
    }
    // Skipped on the second pass, so that one request asks for a fault only once.
    if (!delayServed && injectedFault(apiName, apiName, reply))
        return reply;
    FormParams params = FormParams::parse(exchange.body);
    const std::size_t query = exchange.target.find('?');
    if (query != std::string::npos) {
        params.merge(FormParams::parse(std::string_view(exchange.target).substr(query + 1)));
    }
    const std::string base = m_options.publicUrl.empty() ? baseUrl() : m_options.publicUrl;
    MessageDispatcher::Outcome outcome = m_dispatcher.attempt(apiName, params, base, exchange.address, delayServed);
    // When this is above zero, run() ignores the rest of the reply and calls again later.
    reply.retryAfter = outcome.retryAfter;
    reply.contentType = "text/xml; charset=utf-8";
    reply.body = std::move(outcome.xml);
    return reply;
}

bool WebLibServer::injectedFault(const std::string& endpoint, const std::string& answerName, Reply& reply)
{
    const auto fault = FaultInjector::take(m_db, endpoint);
    if (!fault)
        return false;
    using Kind = FaultInjector::Fault::Kind;
    switch (fault->kind) {
    case Kind::Delay:
        // Holds the worker itself for the whole delay, unlike retryAfter, which waits on a timer.
        // Returning false then lets the normal answer follow.
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
        return false;
    case Kind::Status: {
        XmlAnswer answer(answerName);
        // The HTTP status stays 200; only the status inside the XML reports the fault.
        answer.setStatus(fault->status, "injected fault");
        reply.contentType = "text/xml; charset=utf-8";
        reply.body = answer.str();
        return true;
    }
    case Kind::Html:
        reply.status = MHD_HTTP_SERVICE_UNAVAILABLE;
        reply.contentType = "text/html";
        reply.body = kHtmlErrorPage;
        return true;
    case Kind::Drop:
        reply.drop = true;
        return true;
    }
    return false;
}

WebLibServer::Reply WebLibServer::answerStore(Exchange& /*exchange*/, const std::string& kind,
                                              const std::string& contentsId, const std::string& name)
{
    Reply reply;
    if (injectedFault("store", "Error", reply))
        return reply;
    const auto found = StoreFiles::find(m_db, kind, contentsId, name);
    const int fd = found ? ::open(found->path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    struct stat st { };
    // The order matters: fstat needs an open descriptor, and the file type is known only after it.
    // The type test is needed because a directory can be opened for reading too.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        reply.status = MHD_HTTP_NOT_FOUND;
        reply.contentType = "text/plain";
        reply.body = "not found\n";
        return reply;
    }
    // The descriptor leaves with the reply, and run() passes it on to the response.
    reply.fd = fd;
    reply.fileSize = static_cast<std::uint64_t>(st.st_size);
    reply.contentType = found->mimeType;
    return reply;
}

} // namespace weblibd
