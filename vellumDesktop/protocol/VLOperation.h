#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/QNHttpTransfer.h"
#include "common/QNTypes.h"
#include "common/QNURLRequest.h"
#include "protocol/VLDTO.h"
#include "protocol/VLOperationDelegate.h"

// One exchange with the web-library server (or storage): builds a request, sends it, collects
// the answer and turns it into a response object. Runs synchronously on the caller's thread
// (connectionSynchronous), or on a thread of its own (start) with delegate callbacks and the
// state flags ready/executing/finished/cancelled that an operation queue watches.
// Create operations with std::make_shared: an asynchronous run keeps its operation alive.
class VLOperation : public std::enable_shared_from_this<VLOperation> {
public:
    explicit VLOperation(VLOperationDelegate* delegate = nullptr);
    VLOperation(QNURLRequest request, VLOperationDelegate* delegate);
    virtual ~VLOperation() = default;
    VLOperation(const VLOperation&) = delete;
    VLOperation& operator=(const VLOperation&) = delete;

    // Sends, waits and returns the response object; never nothing. A body of at least one byte
    // is parsed whatever the HTTP status; no body gives a "ConnectionError" envelope with status
    // "code : <transport error>". Does not touch the state flags.
    std::shared_ptr<VLDTO> connectionSynchronous();
    // Starts a detached thread that runs main() and returns at once.
    void start();
    void main();
    // Stops the operation: finished = executing, then not ready, not executing, cancelled.
    // A running exchange ends within a second.
    void cancel();
    // A run's cancel flag (the one its storage exchanges watch): once it is set, the exchange
    // ends within a second, a synchronous run with a "ConnectionError" envelope. The flag must
    // outlive the operation's runs. Exchanges on a thread with a QNHttpCancelScope watch that
    // scope's flag as well.
    void setCancelFlag(const std::atomic<bool>* flag) { m_cancelFlag = flag; }

    bool isConcurrent() const { return true; }
    bool isReady() const { return m_ready; }
    bool isExecuting() const { return m_executing; }
    bool isFinished() const { return m_finished; }
    bool isCancelled() const { return m_cancelled; }
    // Called after each change of a flag with its key ("isReady", "isExecuting", "isFinished",
    // "isCancelled"), on the thread that changed it.
    using StateObserver = std::function<void(VLOperation&, const char* key)>;
    void setStateObserver(StateObserver observer);

    const QNURLRequest& request() const { return m_request; }
    const std::string& serverLocation() const { return m_serverLocation; }
    VLOperationDelegate* delegate() const { return m_delegate; }

    // The staging host when the flag is set, else the production host (settings of this library).
    static std::string getServerLocation(bool staging);
    // "HTTP" with the staging flag, else "HTTPS".
    static std::string getServerProtocol(bool staging);

protected:
    void setRequest(QNURLRequest request) { m_request = std::move(request); }
    // POST <scheme>://<host>/Vellum/<apiName> with the body; the request follows no redirect
    // to another origin.
    void buildMessageRequest(const std::string& apiName, const std::string& body, bool staging);

    // Builds the response object from an answer's text; the base builds a plain envelope.
    virtual std::shared_ptr<VLDTO> getResponseDto(const std::string& text);
    // The object that describes a failed exchange.
    virtual std::shared_ptr<VLDTO> makeConnectionError(const std::string& status, const std::string& description);

    // Connection events of an asynchronous run.
    virtual void connectionDidReceiveResponse(const QNHttpResponse&) { }
    // Appends to the result buffer; return false to stop the transfer.
    virtual bool connectionDidReceiveData(const std::uint8_t* data, std::size_t size);
    virtual void connectionDidFinishLoading() { }

    // Hands the answer to the delegate, then: not ready, not executing, not cancelled, finished.
    void responseDTO(const std::shared_ptr<VLDTO>& response);
    // Tells the delegate of a failed exchange; changes no state.
    void connectionError(const std::shared_ptr<VLDTO>& response);

    const QNBytes& result() const { return m_result; }
    std::string resultText() const { return std::string(m_result.begin(), m_result.end()); }
    // The answer size above which an exchange is stopped rather than held in memory.
    virtual std::size_t maxResultBytes() const { return 64u * 1024u * 1024u; }

    void setReady(bool value) { setFlag(m_ready, value, "isReady"); }
    void setExecuting(bool value) { setFlag(m_executing, value, "isExecuting"); }
    void setFinished(bool value) { setFlag(m_finished, value, "isFinished"); }
    void setCancelled(bool value) { setFlag(m_cancelled, value, "isCancelled"); }

private:
    void setFlag(std::atomic<bool>& flag, bool value, const char* key);
    // Performs the request, stopping on cancel() and on the run's cancel flag.
    QNHttpTransfer::Result perform(const QNHttpTransfer::Callbacks& callbacks);

    std::string m_serverLocation;
    QNURLRequest m_request;
    QNBytes m_result;
    std::atomic<bool> m_ready = false;
    std::atomic<bool> m_executing = false;
    std::atomic<bool> m_finished = false;
    std::atomic<bool> m_cancelled = false;
    std::atomic<bool> m_stopTransfer = false;
    const std::atomic<bool>* m_cancelFlag = nullptr;
    VLOperationDelegate* m_delegate = nullptr;
    std::mutex m_observerMutex;
    StateObserver m_observer;
};
