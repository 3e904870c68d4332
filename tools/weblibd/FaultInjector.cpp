/*
 * Turns fault texts into rows of the fault table and hands them out again, counting down the
 * limited ones. An option text passes through setFromOption() and parse() into set(), which stores
 * one row for the endpoint; take() reads that row back for a request. The table is the only state,
 * and set(), clear() and take() each hold the database lock while they use it.
 */
#include "tools/weblibd/FaultInjector.h"

#include <stdexcept>

#include "sqlite/SqliteStatement.h"
#include "tools/weblibd/Validation.h"
#include "tools/weblibd/WebLibDatabase.h"

namespace weblibd {

namespace {
// These words are stored in the kind column and compared again in take(), so both places must
// change together.
const char* kindName(FaultInjector::Fault::Kind kind)
{
    switch (kind) {
    case FaultInjector::Fault::Kind::Status:
        return "status";
    case FaultInjector::Fault::Kind::Delay:
        return "delay";
    case FaultInjector::Fault::Kind::Drop:
        return "drop";
    case FaultInjector::Fault::Kind::Html:
        return "html";
    }
    return "status";
}
} // namespace

// Splits at the first "=", so "delay=1500" gives the kind "delay" and the value "1500". A kind
// without "=" has an empty value, which drop and html require.
FaultInjector::Fault FaultInjector::parse(const std::string& faultText)
{
    Fault fault;
    std::size_t eq = faultText.find('=');
    std::string kind = faultText.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string() : faultText.substr(eq + 1);
    if (kind == "status" && Validation::isNumber(value)) {
        fault.kind = Fault::Kind::Status;
        fault.status = value;
    } else if (kind == "delay" && Validation::isNumber(value) && value.size() <= 7) {
        // At most seven digits, so std::stoi cannot overflow an int.
        fault.kind = Fault::Kind::Delay;
        fault.delayMs = std::stoi(value);
    } else if (kind == "drop" && value.empty()) {
        fault.kind = Fault::Kind::Drop;
    } else if (kind == "html" && value.empty()) {
        fault.kind = Fault::Kind::Html;
    } else {
        throw std::invalid_argument("a fault is status=CODE, delay=MILLISECONDS, drop or html: " + faultText);
    }
    return fault;
}

// "GetLabel:delay=1500:3" splits at the first colon into the endpoint "GetLabel" and
// "delay=1500:3", then at the last colon into the fault "delay=1500" and the count 3.
// "GetLabel:drop" has no second colon and keeps the count -1, which means no limit.
void FaultInjector::setFromOption(WebLibDatabase& db, const std::string& option)
{
    std::size_t first = option.find(':');
    if (first == std::string::npos) {
        throw std::invalid_argument("a fault option is ENDPOINT:FAULT[:COUNT]: " + option);
    }
    std::string endpoint = option.substr(0, first);
    std::string rest = option.substr(first + 1);
    int count = -1;
    std::size_t last = rest.rfind(':');
    if (last != std::string::npos) {
        std::string countText = rest.substr(last + 1);
        if (!Validation::isNumber(countText) || countText.size() > 9) {
            throw std::invalid_argument("the fault count is a number: " + option);
        }
        count = std::stoi(countText);
        rest = rest.substr(0, last);
    }
    if (!Validation::isIdentifier(endpoint, 64)) {
        throw std::invalid_argument("malformed endpoint: " + endpoint);
    }
    set(db, endpoint, parse(rest), count);
}

void FaultInjector::set(WebLibDatabase& db, const std::string& endpoint, const Fault& fault, int count)
{
    // A count of zero removes the fault instead of storing it. This comes before the lock is taken
    // because clear() takes the lock itself.
    if (count == 0) {
        clear(db, endpoint);
        return;
    }
    auto lock = db.lock();
    sqlite::SqliteStatement upsert(
        db.connection(), "INSERT OR REPLACE INTO fault(api, kind, status, delay_ms, remaining) VALUES(?, ?, ?, ?, ?)");
    upsert.bind(1, endpoint).bind(2, kindName(fault.kind)).bind(3, fault.status);
    upsert.bind(4, std::int64_t{fault.delayMs}).bind(5, std::int64_t{count}).run();
}

void FaultInjector::clear(WebLibDatabase& db, const std::string& endpoint)
{
    auto lock = db.lock();
    if (endpoint.empty()) {
        db.connection().exec("DELETE FROM fault");
        return;
    }
    sqlite::SqliteStatement remove(db.connection(), "DELETE FROM fault WHERE api = ?");
    remove.bind(1, endpoint).run();
}

std::optional<FaultInjector::Fault> FaultInjector::take(WebLibDatabase& db, const std::string& endpoint)
{
    auto lock = db.lock();
    sqlite::SqliteStatement select(db.connection(),
                                   "SELECT kind, status, delay_ms, remaining FROM fault WHERE api = ?");
    select.bind(1, endpoint);
    if (!select.step()) {
        return std::nullopt;
    }
    std::string kind = select.textAt(0);
    Fault fault;
    fault.status = select.textAt(1);
    fault.delayMs = static_cast<int>(select.int64At(2));
    std::int64_t remaining = select.int64At(3);
    // The row's values are copied out by now; the reset ends the read before the same row is
    // deleted or updated below.
    select.reset();
    fault.kind = kind == "delay"  ? Fault::Kind::Delay
                 : kind == "drop" ? Fault::Kind::Drop
                 : kind == "html" ? Fault::Kind::Html
                                  : Fault::Kind::Status;
    // A count of 3 goes to 2, then 1, and the third use deletes the row. A negative count matches
    // neither branch, so that fault stays until it is cleared or replaced.
    if (remaining == 1) {
        sqlite::SqliteStatement remove(db.connection(), "DELETE FROM fault WHERE api = ?");
        remove.bind(1, endpoint).run();
    } else if (remaining > 1) {
        sqlite::SqliteStatement count(db.connection(), "UPDATE fault SET remaining = remaining - 1 WHERE api = ?");
        count.bind(1, endpoint).run();
    }
    return fault;
}

} // namespace weblibd
