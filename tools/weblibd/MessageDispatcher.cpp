#include "MessageDispatcher.h"

#include <cstdio>
#include <exception>
#include <map>

#include "AwsInfoMessage.h"
#include "ContentsInfoMessage.h"
#include "ContentsLabelMessage.h"
#include "ContentsListMessage.h"
#include "FormParams.h"
#include "LabelListMessage.h"
#include "LabelRegistrationMessage.h"
#include "MessageContext.h"
#include "SalesListMessage.h"
#include "SetContentsMessage.h"
#include "UpdateContentsMessage.h"
#include "VersionMessage.h"
#include "WebLibDatabase.h"
#include "WebLibStatus.h"

namespace {
enum class Access { Anyone, Account, AccountAndLibrary };

struct Route {
    XmlAnswer (*handler)(MessageContext&);
    Access access;
};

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
        // The storage signature request carries no account; see the server's notes.
        {"GetAwsInfo", {&AwsInfoMessage::answer, Access::Anyone}},
    };
    return table;
}
} // namespace

bool MessageDispatcher::knows(const std::string& apiName)
{
    return routes().count(apiName) != 0;
}

std::string MessageDispatcher::answer(const std::string& apiName, const FormParams& params,
                                      const std::string& storeBaseUrl)
{
    const Route& route = routes().at(apiName);
    auto lock = m_db.lock();
    SqliteConnection& db = m_db.connection();
    try {
        db.exec("BEGIN IMMEDIATE");
        AccountStore::Auth auth;
        if (route.access != Access::Anyone) {
            auth = AccountStore(m_db, m_clock).authenticate(params, route.access == Access::AccountAndLibrary);
            if (!auth.ok) {
                db.exec("ROLLBACK");
                XmlAnswer refusal(apiName);
                refusal.setStatus(auth.status, auth.description);
                return refusal.str();
            }
        }
        MessageContext ctx{m_db, m_clock, params, std::move(auth), storeBaseUrl};
        XmlAnswer answer = route.handler(ctx);
        db.exec("COMMIT");
        return answer.str();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "weblibd: %s failed: %s\n", apiName.c_str(), e.what());
        try {
            db.exec("ROLLBACK");
        } catch (const std::exception&) {
            // Nothing was open, or the connection is gone: the answer below says it all.
        }
        XmlAnswer failure(apiName);
        failure.setStatus(apiName == "GetAwsInfo" ? WebLibStatus::kAwsInternalError : WebLibStatus::kInternalError,
                          "internal error");
        return failure.str();
    }
}
