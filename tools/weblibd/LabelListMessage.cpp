/*
 * Answers the label list of one account, optionally limited to changes since a date. The date is
 * checked first, then the asking library is stamped with the server's time, and then each matching
 * row becomes one "Label" element. It relies on the caller's database lock and transaction.
 */
#include "tools/weblibd/LabelListMessage.h"

#include "tools/weblibd/FormParams.h"
#include "tools/weblibd/MessageContext.h"
#include "tools/weblibd/ServerClock.h"
#include "sqlite/SqliteStatement.h"
#include "tools/weblibd/WebLibDatabase.h"
#include "common/WebLibVocabulary.h"

namespace weblibd {

XmlAnswer LabelListMessage::answer(MessageContext& ctx)
{
    XmlAnswer answer("GetLabel");
    std::optional<std::int64_t> since;
    if (std::string date = ctx.params.value("LastSyncDate"); !date.empty()) {
        since = ServerClock::parse(date);
        // Returning here leaves labels_asked as it was, so a request with a bad date does not
        // count as having asked for labels. An empty date is treated like a missing one.
        if (!since) {
            answer.setStatus(WebLibStatus::kInvalidParam, "LastSyncDate is not a date");
            return answer;
        }
    }
    if (!ctx.auth.libraryId.empty()) {
        // A synchronisation asks for labels before contents: its date must not be later than this.
        sqlite::SqliteStatement asked(ctx.db.connection(), "UPDATE library SET labels_asked = ? WHERE library_id = ?");
        asked.bind(1, ctx.clock.now()).bind(2, ctx.auth.libraryId).run();
    }
    sqlite::SqliteStatement select(ctx.db.connection(),
                                   "SELECT label_id, name, last_modify, delete_flag, changed FROM label"
                                   " WHERE user_id = ? AND (?2 IS NULL OR changed >= ?2) ORDER BY label_id");
    // The second parameter appears twice in the query as ?2 and is bound once; without a date its
    // NULL test lets all of the account's labels through.
    select.bind(1, ctx.auth.userId).bind(2, since);
    while (select.step()) {
        std::string lastModify = select.textAt(2);
        answer.open("Label");
        answer.raw("LabelID", select.textAt(0));
        answer.text("Name", select.textAt(1));
        // A label stored without a modification date is given the server's own change time
        // instead.
        answer.raw("LastModify", lastModify.empty() ? ServerClock::format(select.int64At(4)) : lastModify);
        answer.raw("DeleteFlag", select.int64At(3) ? "true" : "false");
        answer.close("Label");
    }
    answer.setStatus(WebLibStatus::kGetLabelOk, "success");
    return answer;
}

} // namespace weblibd
