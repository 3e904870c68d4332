#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "tools/weblibd/MessageDispatcher.h"
#include "tools/weblibd/ServerClock.h"
#include "tools/weblibd/WebLibDatabase.h"
#include "tools/weblibd/WorkerPool.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace weblibd {

// The web-library server: POST "/Vellum/<API name>" with form-encoded parameters answered in XML,
// and GET "/store/contents/<contents ID>/<name>" and "/store/thumbs/<contents ID>/<name>" for the
// store's files. Plain HTTP, or HTTPS when a certificate and key are given.
//
// Connections are read by GNU libmicrohttpd's event loop, not by one thread each: a connection
// that sends nothing, or its request head a byte at a time, costs a socket and its memory budget
// and no worker. A request head must fit in that budget (answered 431 otherwise), a connection
// idle for idleTimeoutSeconds is closed (also one that never finishes its TLS handshake), and one
// client address holds at most connectionsPerAddress connections. Only whole requests reach the
// workers; a login that must wait (a throttled address) waits on a timer, not on a worker.
// start()/stop() may be called from any one thread.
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
        unsigned idleTimeoutSeconds = 5;
        unsigned connectionsPerAddress = 64;
        unsigned connections = 1000;
        unsigned workers = 8;
        AuthThrottle::Limits throttle;
    };

    // The memory budget of one connection: its request head, the server's answer head and the
    // reading buffer.
    static constexpr std::size_t kConnectionMemory = 32 * 1024;
    static constexpr std::size_t kMaxBody = 4 * 1024 * 1024;

    explicit WebLibServer(Options options, std::shared_ptr<ServerClock> clock = nullptr);
    ~WebLibServer();
    WebLibServer(const WebLibServer&) = delete;
    WebLibServer& operator=(const WebLibServer&) = delete;

    // Binds the port and starts serving; returns the port. Throws std::runtime_error when it
    // cannot (bad certificate, port in use).
    int bind();
    // Waits until stop(); bind() first.
    void listen();
    // bind(), for callers that do not wait in listen().
    int start();
    void stop();

    int port() const { return m_port; }
    // "http://host:port" or "https://host:port".
    std::string baseUrl() const;
    WebLibDatabase& database() { return m_db; }

private:
    struct Exchange;
    struct Reply;

    Reply handle(Exchange& exchange);
    Reply answerMessage(Exchange& exchange, const std::string& apiName, bool delayServed);
    Reply answerStore(Exchange& exchange, const std::string& kind, const std::string& contentsId,
                      const std::string& name);
    void run(MHD_Connection* connection, Exchange* exchange, bool delayServed);
    // The answer of a fault injected for the endpoint, answered under `answerName`; false when
    // there is none or it only delays (which it then did).
    bool injectedFault(const std::string& endpoint, const std::string& answerName, Reply& reply);

    // The library's callbacks, which reach the members above.
    friend struct ServerCallbacks;

    Options m_options;
    std::shared_ptr<ServerClock> m_clock;
    WebLibDatabase m_db;
    MessageDispatcher m_dispatcher;
    WorkerPool m_workers;
    std::string m_certPem;
    std::string m_keyPem;
    MHD_Daemon* m_daemon = nullptr;
    int m_port = 0;
    std::mutex m_stateMutex;
    std::condition_variable m_stoppedChanged;
    bool m_stopped = false;
};

} // namespace weblibd
