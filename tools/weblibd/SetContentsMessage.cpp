/*
 * Registers the contents a library reports, one numbered record at a time. Each record is read and
 * checked for form, then compared with the store's sale and with any row already in contents, and
 * is either refused, inserted or used to fill empty fields. An accepted record also updates its
 * label when needed and is noted as known to the library. RecordList::forEach drives the loop and
 * writes the refusals; the tally it returns decides the final status.
 */
#include "tools/weblibd/SetContentsMessage.h"

#include "tools/weblibd/FormParams.h"
#include "tools/weblibd/LabelTable.h"
#include "tools/weblibd/MessageContext.h"
#include "tools/weblibd/PurchaseRecord.h"
#include "tools/weblibd/RecordList.h"
#include "tools/weblibd/ServerClock.h"
#include "sqlite/SqliteStatement.h"
#include "tools/weblibd/Validation.h"
#include "tools/weblibd/WebLibDatabase.h"
#include "common/WebLibVocabulary.h"

namespace weblibd {

namespace {
// One record as sent, with an absent field expected as empty text. `downloaded` stays text because
// it is stored as sent, while `deleted` is parsed and is nullopt when the client gave no flag.
struct Record {
    std::string downloadId, contentsId, fileType, downloadDate, lastAccessDate, lastModify, downloaded;
    std::optional<bool> deleted;
    std::string labelId, labelName, labelLastModify;
    std::string title, author, keywords, distributorName, distributorUrl;
};

// Reads record n; returns the refusal text when it is malformed.
std::string readRecord(const FormParams& p, int n, Record& r)
{
    // All fields are read before any check, so the caller has the download ID to name in a refusal
    // even when another field is malformed. The first failing check below decides the text.
    r.downloadId = p.indexed("DownloadID", n);
    r.contentsId = p.indexed("ContentsID", n);
    r.fileType = p.indexed("FileType", n);
    r.downloadDate = p.indexed("DownloadDate", n);
    r.lastAccessDate = p.indexed("LastAccessDate", n);
    r.lastModify = p.indexed("LastModify", n);
    r.downloaded = p.indexed("Downloaded", n);
    r.labelId = p.indexed("LabelID", n);
    r.labelName = p.indexed("LabelName", n);
    r.labelLastModify = p.indexed("LabelLastModify", n);
    r.title = p.indexed("Title", n);
    r.author = p.indexed("Author", n);
    r.keywords = p.indexed("Keywords", n);
    r.distributorName = p.indexed("DistributorName", n);
    r.distributorUrl = p.indexed("DistributorUrl", n);
    bool badFlag = false;
    r.deleted = RecordList::flag(p.indexed("Delete", n), badFlag);
    // Only the check matters here: the parsed value is dropped and badFlag keeps the outcome. As
    // flag does not clear it, a bad Delete is still remembered after a good Downloaded.
    RecordList::flag(r.downloaded, badFlag);

    if (!Validation::isIdentifier(r.downloadId)) {
        return "malformed or missing DownloadID";
    }
    if (!Validation::isContentsId(r.contentsId)) {
        return "malformed or missing ContentsID";
    }
    if (!r.fileType.empty() && !Validation::isNumber(r.fileType)) {
        return "FileType is not a number";
    }
    if (!r.labelId.empty() && !Validation::isIdentifier(r.labelId, 64)) {
        return "malformed LabelID";
    }
    if (badFlag) {
        return "Delete and Downloaded are true or false";
    }
    // These dates are not parsed, only checked for length and control characters, since they are
    // stored as text.
    for (const std::string* raw : {&r.downloadDate, &r.lastAccessDate, &r.lastModify, &r.labelLastModify}) {
        if (!RecordList::isRawText(*raw)) {
            return "malformed date";
        }
    }
    for (const std::string* text :
         {&r.labelName, &r.title, &r.author, &r.keywords, &r.distributorName, &r.distributorUrl}) {
        if (!Validation::isFreeText(*text)) {
            return "text too long";
        }
    }
    return {};
}

// Creates the row for a download ID that has none yet. The caller must have checked the sale and
// the absence of a row, because this insert does not ignore conflicts.
void insertContents(MessageContext& ctx, const Record& r, std::int64_t now)
{
    sqlite::SqliteConnection& db = ctx.db.connection();
    sqlite::SqliteStatement insert(
        db, "INSERT INTO contents(download_id, user_id, contents_id, file_type, download_date,"
            " last_access_date, last_modify, downloaded, delete_flag, label_id, title, author, keywords,"
            " distributor_name, distributor_url, changed)"
            " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, r.downloadId).bind(2, ctx.auth.userId).bind(3, r.contentsId).bind(4, r.fileType);
    insert.bind(5, r.downloadDate).bind(6, r.lastAccessDate).bind(7, r.lastModify).bind(8, r.downloaded);
    // Without a Delete flag the content starts as not deleted.
    insert.bind(9, std::int64_t{r.deleted.value_or(false) ? 1 : 0}).bind(10, r.labelId);
    insert.bind(11, r.title).bind(12, r.author).bind(13, r.keywords).bind(14, r.distributorName);
    insert.bind(15, r.distributorUrl).bind(16, now).run();

    // A publication of the store brings its sales entries along.
    sqlite::SqliteStatement sales(db, "INSERT OR IGNORE INTO contents_sales(download_id, sales_id)"
                                      " SELECT ?, sales_id FROM publication_sales WHERE contents_id = ?");
    // A sales entry already linked to this download ID is skipped, and a publication without
    // entries adds nothing.
    sales.bind(1, r.downloadId).bind(2, r.contentsId).run();
}

// Completes an existing row without overwriting it: each CASE takes the sent value only where the
// column is still ''. With a stored title "A" and a sent title "B" the row keeps "A", while an
// empty author takes the sent one. Columns not listed, such as delete_flag and last_modify, are
// left alone.
void fillEmptyFields(MessageContext& ctx, const Record& r)
{
    sqlite::SqliteStatement update(
        ctx.db.connection(), "UPDATE contents SET"
                             " file_type = CASE WHEN file_type = '' THEN ?2 ELSE file_type END,"
                             " download_date = CASE WHEN download_date = '' THEN ?3 ELSE download_date END,"
                             " label_id = CASE WHEN label_id = '' THEN ?4 ELSE label_id END,"
                             " title = CASE WHEN title = '' THEN ?5 ELSE title END,"
                             " author = CASE WHEN author = '' THEN ?6 ELSE author END,"
                             " keywords = CASE WHEN keywords = '' THEN ?7 ELSE keywords END,"
                             " distributor_name = CASE WHEN distributor_name = '' THEN ?8 ELSE distributor_name END,"
                             " distributor_url = CASE WHEN distributor_url = '' THEN ?9 ELSE distributor_url END"
                             " WHERE download_id = ?1");
    update.bind(1, r.downloadId).bind(2, r.fileType).bind(3, r.downloadDate).bind(4, r.labelId);
    update.bind(5, r.title).bind(6, r.author).bind(7, r.keywords).bind(8, r.distributorName);
    update.bind(9, r.distributorUrl).run();
}
} // namespace

XmlAnswer SetContentsMessage::answer(MessageContext& ctx)
{
    XmlAnswer answer("SetContents");
    sqlite::SqliteConnection& db = ctx.db.connection();
    // Read once, so all rows and labels written for this request carry the same time.
    std::int64_t now = ctx.clock.now();
    const auto tally = RecordList::forEach(ctx.params, answer, [&](int n) -> std::optional<RecordList::Refusal> {
        Record r;
        std::string problem = readRecord(ctx.params, n, r);
        // The default status covers malformed records and a wrong contents ID; the branches for
        // another account and for an unsold ID replace it.
        const char* status = WebLibStatus::kInvalidParam;
        if (problem.empty()) {
            // Only what the store sold to this account registers; a made-up download ID does not.
            const auto sale = PurchaseRecord::find(ctx.db, r.downloadId);
            // The contents table is asked as well as the sale, because a row may already stand
            // under some account. If a request repeats a new download ID, the second record finds
            // the row inserted by the first and only fills its empty fields.
            sqlite::SqliteStatement owner(db, "SELECT user_id FROM contents WHERE download_id = ?");
            owner.bind(1, r.downloadId);
            const bool recorded = owner.step();
            // Ownership is tested before the missing sale, so an ID held by another account is
            // reported as such even when no sale is on record.
            if ((sale && sale->userId != ctx.auth.userId) || (recorded && owner.textAt(0) != ctx.auth.userId)) {
                problem = "the download ID belongs to another account";
                status = WebLibStatus::kOtherAccount;
            } else if (!sale) {
                problem = "the store sold no such download ID to this account";
                status = WebLibStatus::kNotFound;
            } else if (sale->contentsId != r.contentsId) {
                problem = "the contents ID is not the one sold with this download ID";
            } else if (recorded) {
                fillEmptyFields(ctx, r);
            } else {
                insertContents(ctx, r, now);
            }
        }
        // Returning here keeps a refused record from creating a label or being marked as known to
        // the library.
        if (!problem.empty())
            return RecordList::Refusal{"DownloadID", r.downloadId, status, problem};
        if (!r.labelId.empty()) {
            // Empty text counts as not sent and is passed on as nullopt.
            std::optional<std::string> name, lastModify;
            if (!r.labelName.empty()) {
                name = r.labelName;
            }
            if (!r.labelLastModify.empty()) {
                lastModify = r.labelLastModify;
            }
            // A label that exists is touched only when a name was sent; a new LabelID sent without
            // a name still creates its label.
            if (name || !LabelTable::exists(db, ctx.auth.userId, r.labelId)) {
                LabelTable::upsert(db, ctx.auth.userId, r.labelId, name, lastModify, std::nullopt, now);
            }
        }
        // A pair already present is kept with its `run` value; only a new pair starts at 0.
        sqlite::SqliteStatement known(
            db, "INSERT OR IGNORE INTO library_known(library_id, download_id, run) VALUES(?, ?, 0)");
        known.bind(1, ctx.auth.libraryId).bind(2, r.downloadId).run();
        return std::nullopt;
    });
    // forEach has already set the status for a malformed DataCount.
    if (!tally)
        return answer;
    // Three records with three refusals count as all refused, with two refusals as success. The
    // test for a count above 0 keeps an empty request, where 0 equals 0, a success.
    const bool refusedAll = tally->count > 0 && tally->refused == tally->count;
    answer.setStatus(refusedAll ? WebLibStatus::kSetContentsAllRefused : WebLibStatus::kSetContentsOk,
                     refusedAll ? "no contents accepted" : "success");
    return answer;
}

} // namespace weblibd
