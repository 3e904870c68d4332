/*
 * Applies a list of label assignments to the signed-in account's contents. RecordList::forEach
 * runs the lambda for the numbered parameters; the lambda either updates one row or returns a
 * refusal naming the download ID. One bad assignment does not undo the others, and the final
 * status tells whether some were refused.
 */
#include "tools/weblibd/ContentsLabelMessage.h"

#include "tools/weblibd/FormParams.h"
#include "tools/weblibd/LabelTable.h"
#include "tools/weblibd/MessageContext.h"
#include "tools/weblibd/RecordList.h"
#include "tools/weblibd/ServerClock.h"
#include "sqlite/SqliteStatement.h"
#include "tools/weblibd/Validation.h"
#include "tools/weblibd/WebLibDatabase.h"
#include "common/WebLibVocabulary.h"

namespace weblibd {

XmlAnswer ContentsLabelMessage::answer(MessageContext& ctx)
{
    XmlAnswer answer("UpdateContentsLabel");
    sqlite::SqliteConnection& db = ctx.db.connection();
    // Read once, so the rows changed by one request share the same time.
    std::int64_t now = ctx.clock.now();
    const auto tally = RecordList::forEach(ctx.params, answer, [&](int n) -> std::optional<RecordList::Refusal> {
        std::string labelId = ctx.params.indexed("LabelID", n);
        std::string downloadId = ctx.params.indexed("DownloadID", n);
        const char* status = WebLibStatus::kInvalidParam;
        const char* problem = nullptr;
        if (!Validation::isIdentifier(downloadId) || !Validation::isIdentifier(labelId, 64)) {
            problem = "malformed assignment";
        } else if (labelId != "0" && !LabelTable::exists(db, ctx.auth.userId, labelId)) {
            status = WebLibStatus::kNotFound;
            problem = "unknown label";
        } else {
            sqlite::SqliteStatement update(
                db, "UPDATE contents SET label_id = ?, changed = ? WHERE download_id = ? AND user_id = ?");
            // "0" is stored as an empty label, which ContentsRecord::writeUpdate turns back into
            // "0". Setting changed makes GetContents list the row as an update.
            update.bind(1, labelId == "0" ? std::string() : labelId).bind(2, now).bind(3, downloadId);
            update.bind(4, ctx.auth.userId).run();
            // The user ID is part of the WHERE clause, so another account's download ID matches no
            // row and is answered like an unknown one.
            if (db.changes() == 0) {
                status = WebLibStatus::kNotFound;
                problem = "unknown download ID";
            }
        }
        if (problem)
            return RecordList::Refusal{"DownloadID", downloadId, status, problem};
        return std::nullopt;
    });
    // Without a tally the answer goes back as forEach left it, with no status set here.
    if (!tally)
        return answer;
    const bool refused = tally->refused > 0;
    answer.setStatus(refused ? WebLibStatus::kUpdateContentsLabelSomeRefused : WebLibStatus::kUpdateContentsLabelOk,
                     refused ? "some assignments were refused" : "success");
    return answer;
}

} // namespace weblibd
