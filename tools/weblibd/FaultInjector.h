#pragma once
#include <optional>
#include <string>

namespace weblibd {

class WebLibDatabase;

// Faults that tests set per endpoint (an API name, or "store" for the store's files): answer a
// given status, answer late, close the connection without answering, or answer an HTML error
// page. Faults live in the database, so an admin command of another process changes a running
// server. A fault may be limited to a number of requests.
class FaultInjector final {
public:
    struct Fault {
        enum class Kind { Status, Delay, Drop, Html };
        Kind kind = Kind::Status;
        std::string status;
        int delayMs = 0;
    };

    // "status=50012", "delay=1500", "drop", "html"; throws std::invalid_argument otherwise.
    static Fault parse(const std::string& faultText);
    // "ENDPOINT:FAULT[:COUNT]" as the start option and admin command take it.
    static void setFromOption(WebLibDatabase& db, const std::string& option);

    // The database lock must not be held by the caller of these three.
    static void set(WebLibDatabase& db, const std::string& endpoint, const Fault& fault, int count = -1);
    // Clears one endpoint's fault, or every fault when `endpoint` is empty.
    static void clear(WebLibDatabase& db, const std::string& endpoint);
    // The fault set for the endpoint, counting one use of a limited fault.
    static std::optional<Fault> take(WebLibDatabase& db, const std::string& endpoint);
};

} // namespace weblibd
