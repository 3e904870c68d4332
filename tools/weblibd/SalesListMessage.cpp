/*
 * Answers a request for the account's sales entries, optionally limited to those changed since a
 * date. The date is parsed first, and a bad one ends the request before the database is read. The
 * matching IDs are then collected and handed to SalesRecords::write, which looks up each entry and
 * adds its element.
 */
#include "tools/weblibd/SalesListMessage.h"

#include <set>

#include "tools/weblibd/FormParams.h"
#include "tools/weblibd/MessageContext.h"
#include "tools/weblibd/SalesRecords.h"
#include "tools/weblibd/ServerClock.h"
#include "sqlite/SqliteStatement.h"
#include "tools/weblibd/WebLibDatabase.h"
#include "common/WebLibVocabulary.h"

namespace weblibd {

XmlAnswer SalesListMessage::answer(MessageContext& ctx)
{
    XmlAnswer answer("GetSales");
    std::optional<std::int64_t> since;
    if (std::string date = ctx.params.value("LastSyncDate"); !date.empty()) {
        since = ServerClock::parse(date);
        if (!since) {
            answer.setStatus(WebLibStatus::kInvalidParam, "LastSyncDate is not a date");
            return answer;
        }
    }
    sqlite::SqliteStatement select(ctx.db.connection(), "SELECT DISTINCT s.sales_id FROM sales s"
                                                        " JOIN contents_sales cs ON cs.sales_id = s.sales_id"
                                                        " JOIN contents c ON c.download_id = cs.download_id"
                                                        " WHERE c.user_id = ?1 AND (?2 IS NULL OR s.changed >= ?2)");
    // Without a date ?2 is bound as NULL, which switches the date condition off.
    select.bind(1, ctx.auth.userId).bind(2, since);
    // The query has no ORDER BY; the set puts the IDs in ascending order.
    std::set<std::int64_t> ids;
    while (select.step()) {
        ids.insert(select.int64At(0));
    }
    select.reset();
    SalesRecords::write(answer, ctx.db.connection(), {ids.begin(), ids.end()}, true);
    answer.setStatus(WebLibStatus::kGetSalesOk, "success");
    return answer;
}

} // namespace weblibd
