#pragma once
#include <string>

class FormParams;
class ServerClock;
class WebLibDatabase;

// Answers one message by API name: checks the account where the message needs one, runs the
// message's handler inside one database transaction and renders the XML answer. A failure inside
// a handler rolls the transaction back and answers the internal-error status. Safe for concurrent
// use: messages are serialised on the database lock.
class MessageDispatcher final {
public:
    MessageDispatcher(WebLibDatabase& db, const ServerClock& clock) : m_db(db), m_clock(clock) {}

    static bool knows(const std::string& apiName);
    std::string answer(const std::string& apiName, const FormParams& params, const std::string& storeBaseUrl);

private:
    WebLibDatabase& m_db;
    const ServerClock& m_clock;
};
