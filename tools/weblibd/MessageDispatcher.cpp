#include "tools/weblibd/MessageDispatcher.h"

#include <cstdio>
#include <exception>
#include <map>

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
#include "tools/weblibd/WebLibStatus.h"

namespace weblibd {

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
    const Route& route = routes().at(apiName);
    auto lock = m_db.lock();
    sqlite::SqliteConnection& db = m_db.connection();
    try {
        db.exec("BEGIN IMMEDIATE");
        AccountStore::Auth auth;
        if (route.access != Access::Anyone) {
            auth = AccountStore(m_db, m_clock, &m_throttle, &m_verified)
                       .authenticate(params, route.access == Access::AccountAndLibrary, clientAddress);
            if (!auth.ok) {
                db.exec("ROLLBACK");
                XmlAnswer refusal(apiName);
                // The storage signature has its own statuses; a refusal is its invalid parameter.
                if (apiName == "GetAwsInfo") {
                    refusal.setStatus(WebLibStatus::kAwsInvalidParam, "access refused");
                } else {
                    refusal.setStatus(auth.status, auth.description);
                }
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

} // namespace weblibd
