/*
 * Looks up a message's handler and required access in a fixed table, checks the caller, and runs
 * the handler in a transaction. Checking has three steps: identify() under the database lock,
 * verify() without it, and conclude() under the lock again, inside the transaction. The throttle
 * and the verified codes are members, so they carry over from one message to the next. Exceptions
 * from these steps or the handler end as an internal-error answer.
 */
#include "tools/weblibd/MessageDispatcher.h"

#include <cstdio>
#include <exception>
#include <map>
#include <thread>

#include "tools/weblibd/AwsInfoMessage.h"
#include "tools/weblibd/ContentsInfoMessage.h"
#include "tools/weblibd/ContentsLabelMessage.h"
#include "tools/weblibd/ContentsListMessage.h"
#include "tools/weblibd/FormParams.h"
#include "tools/weblibd/LabelListMessage.h"
#include "tools/weblibd/LabelRegistrationMessage.h"
#include "tools/weblibd/MessageContext.h"
#include "tools/weblibd/SalesListMessage.h"
#include "tools/weblibd/SetContentsMessage.h"
#include "tools/weblibd/UpdateContentsMessage.h"
#include "tools/weblibd/VersionMessage.h"
#include "tools/weblibd/WebLibDatabase.h"
#include "common/WebLibVocabulary.h"

namespace weblibd {

namespace {
// How much attempt() checks before the handler runs: nothing, the account, or the account together
// with a library.
enum class Access { Anyone, Account, AccountAndLibrary };

struct Route {
    XmlAnswer (*handler)(MessageContext&);
    Access access;
};

// Built on the first call and constant afterwards, so threads can read it without a lock.
const std::map<std::string, Route>& routes()
{
    static const std::map<std::string, Route> table = {
        {"GetContents", {&ContentsListMessage::answer, Access::AccountAndLibrary}},
        {"SetContents", {&SetContentsMessage::answer, Access::AccountAndLibrary}},
        {"UpdateContents", {&UpdateContentsMessage::answer, Access::AccountAndLibrary}},
        {"GetContentsInfo", {&ContentsInfoMessage::answer, Access::AccountAndLibrary}},
        {"GetLabel", {&LabelListMessage::answer, Access::Account}},
        {"GetSales", {&SalesListMessage::answer, Access::Account}},
        {"SetLabel", {&LabelRegistrationMessage::setLabel, Access::Account}},
        {"UpdateLabel", {&LabelRegistrationMessage::updateLabel, Access::Account}},
        {"UpdateContentsLabel", {&ContentsLabelMessage::answer, Access::AccountAndLibrary}},
        {"GetVersion", {&VersionMessage::answer, Access::Anyone}},
        // Signs only for an account, and only requests on that account's own objects.
        {"GetAwsInfo", {&AwsInfoMessage::answer, Access::Account}},
    };
    return table;
}
} // namespace

bool MessageDispatcher::knows(const std::string& apiName)
{
    return routes().count(apiName) != 0;
}

std::string MessageDispatcher::answer(const std::string& apiName, const FormParams& params,
                                      const std::string& storeBaseUrl, const std::string& clientAddress)
{
    Outcome outcome = attempt(apiName, params, storeBaseUrl, clientAddress, false);
    // The first attempt ended before the handler ran, so repeating the message does not apply it
    // twice. The wait holds no database lock.
    if (outcome.retryAfter.count() > 0) {
        std::this_thread::sleep_for(outcome.retryAfter);
        outcome = attempt(apiName, params, storeBaseUrl, clientAddress, true);
    }
    return outcome.xml;
}

MessageDispatcher::Outcome MessageDispatcher::attempt(const std::string& apiName, const FormParams& params,
                                                      const std::string& storeBaseUrl, const std::string& clientAddress,
                                                      bool delayServed)
{
    // The name must be one that knows() accepts: at() throws for others, and this line stands
    // outside the try block below.
    const Route& route = routes().at(apiName);
    auto refusal = [&](const AccountStore::Auth& auth) {
        XmlAnswer answer(apiName);
        // The storage signature has its own statuses; a refusal is its invalid parameter.
        if (apiName == "GetAwsInfo") {
            answer.setStatus(WebLibStatus::kAwsInvalidParam, "access refused");
        } else {
            answer.setStatus(auth.status, auth.description);
        }
        return Outcome{answer.str()};
    };
    try {
        AccountStore::Claim claim;
        AccountStore::Verdict verdict;
        if (route.access != Access::Anyone) {
            AccountStore::Step step;
            {
                // The inner scope releases the lock before verify(), so the slow check does not
                // hold up other messages.
                auto lock = m_db.lock();
                step = AccountStore(m_db, m_clock, &m_throttle, &m_verified)
                           .identify(params, route.access == Access::AccountAndLibrary, clientAddress, delayServed);
            }
            if (step.refusal) {
                return refusal(*step.refusal);
            }
            if (step.retryAfter.count() > 0) {
                // The text stays empty: the caller is expected to wait and call again rather than
                // send this outcome.
                return Outcome{std::string(), step.retryAfter};
            }
            claim = std::move(step.claim);
            // A claim already marked as verified skips the slow check, and conclude() receives the
            // default verdict along with it.
            if (!claim.verified) {
                verdict = AccountStore::verify(claim);
            }
        }
        auto lock = m_db.lock();
        sqlite::SqliteConnection& db = m_db.connection();
        try {
            // IMMEDIATE takes SQLite's write lock at the start, so another process cannot write
            // between this message's reads and its own writes.
            db.exec("BEGIN IMMEDIATE");
            AccountStore::Auth auth;
            if (route.access != Access::Anyone) {
                // The lock was free during verify(), so the outcome is settled here, in the same
                // transaction as the handler's work.
                auth = AccountStore(m_db, m_clock, &m_throttle, &m_verified).conclude(claim, verdict, clientAddress);
                if (!auth.ok) {
                    db.exec("ROLLBACK");
                    return refusal(auth);
                }
            }
            MessageContext ctx{m_db, m_clock, params, std::move(auth), storeBaseUrl};
            XmlAnswer answer = route.handler(ctx);
            // A handler that returns an error status is committed as well; only an exception
            // undoes its writes.
            db.exec("COMMIT");
            return Outcome{answer.str()};
        } catch (const std::exception&) {
            try {
                // A failing rollback is swallowed so that the rethrow below passes on the first
                // exception, which names the real cause.
                db.exec("ROLLBACK");
            } catch (const std::exception&) {
                // Nothing was open, or the connection is gone: the answer below says it all.
            }
            throw;
        }
    } catch (const std::exception& e) {
        // The details go to stderr only; the client receives a general text.
        std::fprintf(stderr, "weblibd: %s failed: %s\n", apiName.c_str(), e.what());
        XmlAnswer failure(apiName);
        failure.setStatus(apiName == "GetAwsInfo" ? WebLibStatus::kAwsInternalError : WebLibStatus::kInternalError,
                          "internal error");
        return Outcome{failure.str()};
    }
}

} // namespace weblibd
