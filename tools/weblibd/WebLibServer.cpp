#include "tools/weblibd/WebLibServer.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tools/weblibd/ConnectionDropper.h"
#include "tools/weblibd/FaultInjector.h"
#include "tools/weblibd/FormParams.h"
#include "tools/weblibd/StoreFiles.h"
#include "tools/weblibd/XmlAnswer.h"

namespace weblibd {

namespace {
constexpr std::size_t kMaxBody = 4 * 1024 * 1024;
constexpr std::size_t kKeepAliveRequests = 100000;

const char* const kHtmlErrorPage =
    "<!DOCTYPE html>\n<html><head><title>503 Service Unavailable</title></head>\n"
    "<body><h1>Service Unavailable</h1><hr><p>The server is temporarily unable to service your request.</p>"
    "</body></html>\n";

// Applies a fault; returns true when the request must not be answered normally.
bool applyFault(const std::optional<FaultInjector::Fault>& fault, const std::string& apiName,
                const httplib::Request& req, httplib::Response& res)
{
    if (!fault) {
        return false;
    }
    using Kind = FaultInjector::Fault::Kind;
    switch (fault->kind) {
    case Kind::Delay:
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
        return false;
    case Kind::Status: {
        XmlAnswer answer(apiName.empty() ? std::string("Error") : apiName);
        answer.setStatus(fault->status, "injected fault");
        res.set_content(answer.str(), "text/xml; charset=utf-8");
        return true;
    }
    case Kind::Html:
        res.status = 503;
        res.set_content(kHtmlErrorPage, "text/html");
        return true;
    case Kind::Drop:
        ConnectionDropper::drop(req.remote_addr, req.remote_port, req.local_port);
        res.status = 500;
        return true;
    }
    return false;
}
} // namespace

WebLibServer::WebLibServer(Options options, std::shared_ptr<ServerClock> clock)
    : m_options(std::move(options)),
      m_clock(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      m_db(m_options.dataDir),
      m_dispatcher(m_db, *m_clock)
{
    bool tls = !m_options.certPath.empty() || !m_options.keyPath.empty();
    if (tls) {
        auto server = std::make_unique<httplib::SSLServer>(m_options.certPath.c_str(), m_options.keyPath.c_str());
        if (!server->is_valid()) {
            throw std::runtime_error("cannot use the certificate " + m_options.certPath + " and key " +
                                     m_options.keyPath);
        }
        m_http = std::move(server);
    } else {
        m_http = std::make_unique<httplib::Server>();
    }
    m_http->set_payload_max_length(kMaxBody);
    // Headers and body leave in separate writes; without this each answer waits for a delayed ACK.
    m_http->set_tcp_nodelay(true);
    m_http->set_read_timeout(30, 0);
    // A client that synchronises a large library sends thousands of messages in a row: they
    // share one connection (and one TLS handshake) rather than a new one every few requests.
    m_http->set_keep_alive_max_count(kKeepAliveRequests);
    m_http->set_write_timeout(30, 0);
    installRoutes();
}

WebLibServer::~WebLibServer()
{
    stop();
}

std::string WebLibServer::baseUrl() const
{
    bool tls = !m_options.certPath.empty();
    return std::string(tls ? "https" : "http") + "://" + m_options.host + ":" + std::to_string(m_port);
}

int WebLibServer::bind()
{
    if (m_options.port == 0) {
        m_port = m_http->bind_to_any_port(m_options.host);
    } else if (m_http->bind_to_port(m_options.host, m_options.port)) {
        m_port = m_options.port;
    } else {
        m_port = -1;
    }
    if (m_port <= 0) {
        throw std::runtime_error("cannot listen on " + m_options.host + ":" + std::to_string(m_options.port));
    }
    auto lock = m_db.lock();
    m_db.setSetting("public_url", m_options.publicUrl.empty() ? baseUrl() : m_options.publicUrl);
    return m_port;
}

void WebLibServer::listen()
{
    m_http->listen_after_bind();
}

int WebLibServer::start()
{
    int port = bind();
    m_thread = std::thread([this] { listen(); });
    // stop() only ends a server that has begun to listen: wait for it, so that an early stop()
    // cannot be lost.
    while (!m_http->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return port;
}

void WebLibServer::stop()
{
    if (m_http) {
        m_http->stop();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void WebLibServer::installRoutes()
{
    // The body is read here rather than by the library, whose own form parsing refuses bodies
    // above 8 KiB: a first synchronisation registers many contents in one message.
    m_http->Post(R"(/Vellum/([A-Za-z]+))", [this](const httplib::Request& req, httplib::Response& res,
                                                  const httplib::ContentReader& reader) {
        std::string apiName = req.matches[1];
        std::string body;
        bool complete = reader([&body](const char* data, std::size_t length) {
            body.append(data, length);
            return body.size() <= kMaxBody;
        });
        if (!complete || body.size() > kMaxBody) {
            res.status = 413;
            return;
        }
        if (!MessageDispatcher::knows(apiName)) {
            res.status = 404;
            res.set_content("unknown message\n", "text/plain");
            return;
        }
        if (applyFault(FaultInjector::take(m_db, apiName), apiName, req, res)) {
            return;
        }
        FormParams params = FormParams::parse(body);
        std::string query =
            req.target.find('?') == std::string::npos ? std::string() : req.target.substr(req.target.find('?') + 1);
        params.merge(FormParams::parse(query));
        std::string base = m_options.publicUrl.empty() ? baseUrl() : m_options.publicUrl;
        res.set_content(m_dispatcher.answer(apiName, params, base, req.remote_addr), "text/xml; charset=utf-8");
    });

    m_http->Get(R"(/store/(contents|thumbs)/([^/]+)/([^/]+))",
                [this](const httplib::Request& req, httplib::Response& res) {
                    if (applyFault(FaultInjector::take(m_db, "store"), std::string(), req, res)) {
                        return;
                    }
                    // The library has decoded the path before matching it.
                    auto found = StoreFiles::find(m_db, req.matches[1], req.matches[2], req.matches[3]);
                    auto file = found ? std::make_shared<std::ifstream>(found->path, std::ios::binary) : nullptr;
                    if (!file || !*file) {
                        res.status = 404;
                        res.set_content("not found\n", "text/plain");
                        return;
                    }
                    file->seekg(0, std::ios::end);
                    auto size = static_cast<std::size_t>(file->tellg());
                    file->seekg(0);
                    res.set_content_provider(
                        size, found->mimeType, [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                            char buffer[64 * 1024];
                            file->seekg(static_cast<std::streamoff>(offset));
                            file->read(buffer, static_cast<std::streamsize>(std::min(length, sizeof buffer)));
                            std::streamsize got = file->gcount();
                            return got > 0 && sink.write(buffer, static_cast<std::size_t>(got));
                        });
                });

    if (m_options.logRequests) {
        m_http->set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::fprintf(stderr, "weblibd: %s %s -> %d\n", req.method.c_str(), req.path.c_str(), res.status);
        });
    }
}

} // namespace weblibd
