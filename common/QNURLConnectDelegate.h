#pragma once
#include <optional>
#include <string>

#include "common/QNHttpTransfer.h"
#include "common/QNTypes.h"

// Collects an asynchronous transfer's events. Its methods are called on the run loop of the
// thread that started the transfer, so it needs no locking.
class QNURLConnectDelegate {
public:
    virtual ~QNURLConnectDelegate() = default;

    // A new response: starts an empty data buffer and keeps the response.
    virtual void didReceiveResponse(const QNHttpResponse& response);
    virtual void didReceiveData(const QNBytes& data);
    // Keeps the error and ends the transfer.
    virtual void didFailWithError(int code, const std::string& description);
    virtual void didFinishLoading();

    const std::optional<QNHttpResponse>& response() const { return m_response; }
    const QNBytes& data() const { return m_data; }
    struct Error {
        int code = 0;
        std::string description;
    };
    const std::optional<Error>& error() const { return m_error; }
    bool active() const { return m_active; }

private:
    std::optional<QNHttpResponse> m_response;
    QNBytes m_data;
    std::optional<Error> m_error;
    bool m_active = true;
};
