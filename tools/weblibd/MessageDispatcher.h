#pragma once
#include <chrono>
#include <string>

#include "tools/weblibd/AuthThrottle.h"
#include "tools/weblibd/VerifiedCodes.h"

namespace weblibd {

class FormParams;
class ServerClock;
class WebLibDatabase;

// Answers one message by API name: checks the account where the message needs one, runs the
// message's handler inside one database transaction and renders the XML answer. A failure inside
// a handler rolls the transaction back and answers the internal-error status. Safe for concurrent
// use: messages are serialised on the database lock, but the slow check of an access code runs
// outside it, so sign-ins do not wait for each other. Failed access codes are throttled per
// account and per client address for the dispatcher's lifetime.
class MessageDispatcher final {
public:
    struct Outcome {
        std::string xml;
        // When not zero: the client's address must wait this long; then call attempt() again
        // with delayServed.
        std::chrono::milliseconds retryAfter{0};
    };

    MessageDispatcher(WebLibDatabase& db, const ServerClock& clock, AuthThrottle::Limits limits = {})
        : m_db(db), m_clock(clock), m_throttle(limits)
    { }

    static bool knows(const std::string& apiName);
    // `clientAddress` is the peer's address, which the throttle counts failures against.
    Outcome attempt(const std::string& apiName, const FormParams& params, const std::string& storeBaseUrl,
                    const std::string& clientAddress, bool delayServed);
    // attempt(), waiting on this thread when the address must wait.
    std::string answer(const std::string& apiName, const FormParams& params, const std::string& storeBaseUrl,
                       const std::string& clientAddress = {});

private:
    WebLibDatabase& m_db;
    const ServerClock& m_clock;
    AuthThrottle m_throttle;
    VerifiedCodes m_verified;
};

} // namespace weblibd
