/*
 * Runs one HTTP exchange on the caller's thread or on a detached one, both through perform. The
 * answer collects in m_result. A synchronous run returns its object, while an asynchronous one
 * reports through the connection events and the delegate and moves the state flags, whose changes
 * reach the observer. Once cancel has set m_stopTransfer it stays set, so an operation is not
 * reusable after that.
 */
#include "protocol/VLOperation.h"

#include <optional>
#include <thread>

#include "common/QNHttpCancelScope.h"

#include "common/VellumConfigFile.h"

VLOperation::VLOperation(VLOperationDelegate* delegate) : m_delegate(delegate)
{
    m_serverLocation = getServerLocation(false);
    setReady(true);
    setExecuting(false);
    setCancelled(false);
    setFinished(false);
}

VLOperation::VLOperation(QNURLRequest request, VLOperationDelegate* delegate) : VLOperation(delegate)
{
    m_request = std::move(request);
}

std::string VLOperation::getServerLocation(bool staging)
{
    const VellumConfigFile config;
    return staging ? config.GetStagingHost() : config.GetProductionHost();
}

std::string VLOperation::getServerProtocol(bool staging)
{
    return staging ? "HTTP" : "HTTPS";
}

void VLOperation::buildMessageRequest(const std::string& apiName, const std::string& body, bool staging)
{
    // Replaces the production host stored by the constructor, so serverLocation matches the
    // request.
    m_serverLocation = getServerLocation(staging);
    const std::string scheme = staging ? "http" : "https";
    QNURLRequest request(scheme + "://" + m_serverLocation + "/Vellum/" + apiName, "POST");
    request.setPurpose(QNURLRequest::Purpose::Message); // the body carries the account
    request.setHTTPBody(body);
    m_request = std::move(request);
}

void VLOperation::setStateObserver(StateObserver observer)
{
    std::lock_guard lock(m_observerMutex);
    m_observer = std::move(observer);
}

void VLOperation::setFlag(std::atomic<bool>& flag, bool value, const char* key)
{
    // The exchange stores the value and yields the old one in one step, so setting the same value
    // again notifies nobody.
    if (flag.exchange(value) == value)
        return;
    StateObserver observer;
    {
        // Copied under the lock but called outside it, so an observer may itself call
        // setStateObserver without a deadlock.
        std::lock_guard lock(m_observerMutex);
        observer = m_observer;
    }
    if (observer)
        observer(*this, key);
}

std::shared_ptr<VLDTO> VLOperation::getResponseDto(const std::string& text)
{
    return VLDTO::initWithResultString(text);
}

std::shared_ptr<VLDTO> VLOperation::makeConnectionError(const std::string& status, const std::string& description)
{
    auto dto = std::make_shared<VLDTO>("ConnectionError", status, description);
    dto->markConnectionError();
    return dto;
}

std::shared_ptr<VLDTO> VLOperation::connectionSynchronous()
{
    m_result.clear();
    QNHttpTransfer::Callbacks callbacks;
    // A further response starts the buffer afresh, so only the last one's body is parsed.
    callbacks.onResponse = [this](const QNHttpResponse&) { m_result.clear(); };
    callbacks.onData = [this](const std::uint8_t* data, std::size_t size) {
        if (m_result.size() + size > maxResultBytes())
            return false;
        m_result.insert(m_result.end(), data, data + size);
        return true;
    };
    const auto outcome = perform(callbacks);
    // An empty body fails even without a transport error, giving the status "code : 0".
    if (!m_result.empty() && !outcome.stoppedByReceiver && outcome.errorCode == 0)
        return getResponseDto(resultText());
    const int code = outcome.stoppedByReceiver ? 23 /* the answer was too large to keep */ : outcome.errorCode;
    return makeConnectionError("code : " + std::to_string(code), "");
}

void VLOperation::start()
{
    // The captured pointer keeps the operation alive until main returns. Without an owning
    // shared_ptr, shared_from_this throws.
    auto self = shared_from_this();
    std::thread([self] { self->main(); }).detach();
}

void VLOperation::main()
{
    if (isCancelled()) {
        setReady(false);
        setExecuting(false);
        setCancelled(true);
        setFinished(false);
        return;
    }
    m_result.clear();
    setReady(false);
    setExecuting(true);

    QNHttpTransfer::Callbacks callbacks;
    callbacks.onResponse = [this](const QNHttpResponse& response) { connectionDidReceiveResponse(response); };
    callbacks.onData = [this](const std::uint8_t* data, std::size_t size) {
        return connectionDidReceiveData(data, size);
    };
    const auto outcome = perform(callbacks);
    // A stop through the run's cancel flag does not set isCancelled and goes on to the checks
    // below.
    if (isCancelled())
        return; // cancel() has set the flags; a cancelled connection reports nothing
    if (outcome.errorCode != 0 || outcome.stoppedByReceiver) {
        const int code = outcome.stoppedByReceiver ? 23 : outcome.errorCode;
        const std::string description =
            outcome.stoppedByReceiver ? std::string("the answer was too large") : outcome.errorDescription;
        connectionError(makeConnectionError("ConnectionError code : " + std::to_string(code), description));
        // A failed run ends both cancelled and finished; a successful one ends finished only.
        setReady(false);
        setExecuting(false);
        setCancelled(true);
        setFinished(true);
        return;
    }
    // The final state is left to the override: the base version does nothing, and
    // VLMessageOperation gets to finished through responseDTO.
    connectionDidFinishLoading();
}

QNHttpTransfer::Result VLOperation::perform(const QNHttpTransfer::Callbacks& callbacks)
{
    // Lives until the function returns, so the scope covers the whole transfer.
    std::optional<QNHttpCancelScope> runCancel;
    if (m_cancelFlag)
        runCancel.emplace(*m_cancelFlag);
    return QNHttpTransfer::perform(m_request, callbacks, &m_stopTransfer);
}

bool VLOperation::connectionDidReceiveData(const std::uint8_t* data, std::size_t size)
{
    // With the default limit of 67108864 bytes, a buffer of 67108860 takes a piece of 4 but
    // refuses one of 5.
    if (m_result.size() + size > maxResultBytes())
        return false;
    m_result.insert(m_result.end(), data, data + size);
    return true;
}

void VLOperation::responseDTO(const std::shared_ptr<VLDTO>& response)
{
    // Called before the flags change, so the delegate has the answer by the time an observer sees
    // isFinished. The pointer is not owned and must outlive the run.
    if (m_delegate)
        m_delegate->operationDidFinish(*this, response);
    setReady(false);
    setExecuting(false);
    setCancelled(false);
    setFinished(true);
}

void VLOperation::connectionError(const std::shared_ptr<VLDTO>& response)
{
    if (m_delegate)
        m_delegate->operationDidErrorCatch(*this, response);
}

void VLOperation::cancel()
{
    // Has to come before setExecuting(false): cancelling in mid-run gives finished, cancelling
    // before the start does not.
    setFinished(isExecuting());
    setReady(false);
    setExecuting(false);
    setCancelled(true);
    // Set last, so that main already finds isCancelled true when the transfer stops and reports
    // nothing.
    m_stopTransfer = true;
}
