/*
 * Answers a batch of changes to an account's contents, one UPDATE per numbered record. Each record
 * is checked and applied by itself, so a refused one does not stop those after it, and the tally
 * at the end decides the overall status.
 */
#include "tools/weblibd/UpdateContentsMessage.h"

#include "tools/weblibd/FormParams.h"
#include "tools/weblibd/MessageContext.h"
#include "tools/weblibd/RecordList.h"
#include "tools/weblibd/ServerClock.h"
#include "sqlite/SqliteStatement.h"
#include "tools/weblibd/Validation.h"
#include "tools/weblibd/WebLibDatabase.h"
#include "common/WebLibVocabulary.h"

namespace weblibd {

XmlAnswer UpdateContentsMessage::answer(MessageContext& ctx)
{
    XmlAnswer answer("UpdateContents");
    sqlite::SqliteConnection& db = ctx.db.connection();
    std::int64_t now = ctx.clock.now();
    // The callback returns a refusal to be reported for record n, or nullopt when the record was
    // applied.
    const auto tally = RecordList::forEach(ctx.params, answer, [&](int n) -> std::optional<RecordList::Refusal> {
        std::string downloadId = ctx.params.indexed("DownloadID", n);
        std::string lastAccess = ctx.params.indexed("LastAccessDate", n);
        std::string lastModify = ctx.params.indexed("LastModify", n);
        bool badFlag = false;
        std::optional<bool> deleted = RecordList::flag(ctx.params.indexed("Delete", n), badFlag);

        const char* status = nullptr;
        const char* problem = nullptr;
        if (!Validation::isIdentifier(downloadId) || badFlag || !RecordList::isRawText(lastAccess) ||
            !RecordList::isRawText(lastModify)) {
            status = WebLibStatus::kInvalidParam;
            problem = "malformed record";
        } else {
            // Empty dates and a null flag keep the stored values, so a client can send only what
            // changed. The changed time is set on any matching row, even when nothing else was
            // given. The user ID in the WHERE clause confines the update to the account's own
            // contents.
            sqlite::SqliteStatement update(db,
                                           "UPDATE contents SET"
                                           " last_access_date = CASE WHEN ?1 = '' THEN last_access_date ELSE ?1 END,"
                                           " last_modify = CASE WHEN ?2 = '' THEN last_modify ELSE ?2 END,"
                                           " delete_flag = COALESCE(?3, delete_flag), changed = ?4"
                                           " WHERE download_id = ?5 AND user_id = ?6");
            update.bind(1, lastAccess).bind(2, lastModify);
            deleted ? update.bind(3, std::int64_t{*deleted ? 1 : 0}) : update.bindNull(3);
            update.bind(4, now).bind(5, downloadId).bind(6, ctx.auth.userId).run();
            // SQLite counts matched rows even if their values stay the same, so zero means that no
            // such row exists and not that nothing differed.
            if (db.changes() == 0) {
                // Unknown and foreign download IDs read alike.
                status = WebLibStatus::kNotFound;
                problem = "unknown download ID";
            }
        }
        if (problem)
            return RecordList::Refusal{"DownloadID", downloadId, status, problem};
        return std::nullopt;
    });
    // Without a tally there are no counts to judge by, so the answer goes out as forEach left it.
    if (!tally)
        return answer;
    const bool refused = tally->refused > 0;
    answer.setStatus(refused ? WebLibStatus::kUpdateContentsSomeRefused : WebLibStatus::kUpdateContentsOk,
                     refused ? "some contents were refused" : "success");
    return answer;
}

} // namespace weblibd
