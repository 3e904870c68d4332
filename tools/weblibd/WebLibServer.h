#pragma once
#include <memory>
#include <string>
#include <thread>

#include "tools/weblibd/MessageDispatcher.h"
#include "tools/weblibd/ServerClock.h"
#include "tools/weblibd/WebLibDatabase.h"

namespace httplib {
class Server;
}

namespace weblibd {

// The web-library server: POST "/Vellum/<API name>" with form-encoded parameters answered in XML,
// and GET "/store/contents/<contents ID>/<name>" and "/store/thumbs/<contents ID>/<name>" for the
// store's files. Plain HTTP, or HTTPS when a certificate and key are given.
// start()/stop() may be called from any one thread; requests are served on the library's pool.
class WebLibServer final {
public:
    struct Options {
        std::string dataDir;
        std::string host = "127.0.0.1";
        int port = 0; // 0: the system chooses
        std::string certPath; // both set: HTTPS
        std::string keyPath;
        std::string publicUrl; // address of the store's files; default scheme://host:port
        bool logRequests = true; // method, path and status on stderr; never bodies
    };

    explicit WebLibServer(Options options, std::shared_ptr<ServerClock> clock = nullptr);
    ~WebLibServer();
    WebLibServer(const WebLibServer&) = delete;
    WebLibServer& operator=(const WebLibServer&) = delete;

    // Binds the port; returns it. Throws std::runtime_error when it cannot (bad certificate,
    // port in use).
    int bind();
    // Serves until stop(); bind() first.
    void listen();
    // bind() and listen() on a thread of its own.
    int start();
    void stop();

    int port() const { return m_port; }
    // "http://host:port" or "https://host:port".
    std::string baseUrl() const;
    WebLibDatabase& database() { return m_db; }

private:
    void installRoutes();

    Options m_options;
    std::shared_ptr<ServerClock> m_clock;
    WebLibDatabase m_db;
    MessageDispatcher m_dispatcher;
    std::unique_ptr<httplib::Server> m_http;
    std::thread m_thread;
    int m_port = 0;
};

} // namespace weblibd
