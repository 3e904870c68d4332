/*
 * Answers what is known about one contents ID, trying two sources in order. The store's
 * publication table comes first, and the signed-in account's own contents are read only when the
 * store has no row. Both helpers write their fields straight into the shared answer and return
 * false before writing anything, so a miss in the first leaves nothing behind for the second. The
 * status is set last, from the combined result.
 */
#include "tools/weblibd/ContentsInfoMessage.h"

#include <vector>

#include "tools/weblibd/ContentsRecord.h"
#include "tools/weblibd/FormParams.h"
#include "tools/weblibd/MessageContext.h"
#include "tools/weblibd/SalesRecords.h"
#include "sqlite/SqliteStatement.h"
#include "tools/weblibd/StoreUrls.h"
#include "tools/weblibd/Validation.h"
#include "tools/weblibd/WebLibDatabase.h"
#include "common/WebLibVocabulary.h"

namespace weblibd {

namespace {
void writeSales(XmlAnswer& answer, sqlite::SqliteConnection& db, const std::vector<std::string>& ids)
{
    // SalesRecords hands out IDs as text but takes numbers for writing. std::stoll throws on text
    // that does not start with a number, so the IDs must be numeric.
    std::vector<std::int64_t> numbers;
    for (const std::string& id : ids) {
        numbers.push_back(std::stoll(id));
    }
    SalesRecords::write(answer, db, numbers, true);
}

bool answerFromStore(XmlAnswer& answer, MessageContext& ctx, const std::string& contentsId)
{
    sqlite::SqliteConnection& db = ctx.db.connection();
    sqlite::SqliteStatement select(db, "SELECT file_type, title, author, keywords, distributor_name, distributor_url,"
                                       " file_size, original_file_name, page_count, crc32, thumb_name"
                                       " FROM publication WHERE contents_id = ?");
    select.bind(1, contentsId);
    if (!select.step()) {
        return false;
    }
    // The indexes follow the column order of the SELECT above; 8 is page_count and 10 is
    // thumb_name. A change to the column list must be carried through here.
    answer.raw("FileType", select.textAt(0));
    answer.text("Title", select.textAt(1));
    answer.text("Author", select.textAt(2));
    answer.text("Keywords", select.textAt(3));
    answer.text("DistributorName", select.textAt(4));
    answer.text("DistributorURL", select.textAt(5));
    answer.raw("FileSize", std::to_string(select.int64At(6)));
    answer.text("OriginalFileName", select.textAt(7));
    if (!select.isNullAt(8)) {
        answer.raw("PageCount", std::to_string(select.int64At(8)));
    }
    answer.raw("CRC32", select.textAt(9));
    answer.text("ContentsURL", StoreUrls::contentsUrl(ctx.storeBaseUrl, contentsId, select.textAt(7)));
    if (!select.textAt(10).empty()) {
        answer.text("ThumbURL", StoreUrls::thumbUrl(ctx.storeBaseUrl, contentsId, select.textAt(10)));
    }
    // The row is finished with only after the thumbnail name has been read, so the statement is
    // reset here, before the sales queries use the same connection.
    select.reset();
    writeSales(answer, db, SalesRecords::ofPublication(db, contentsId));
    return true;
}

bool answerFromAccount(XmlAnswer& answer, MessageContext& ctx, const std::string& contentsId)
{
    sqlite::SqliteConnection& db = ctx.db.connection();
    // The LEFT JOIN keeps contents that have no publication row and supplies the alias p that
    // columns() refers to. An account may hold several entries with one contents ID; the highest
    // seq wins, so of seq 4 and 9 the row with 9 is answered.
    std::string sql = std::string("SELECT ") + ContentsRecord::columns() +
                      " FROM contents c LEFT JOIN publication p ON p.contents_id = c.contents_id"
                      " WHERE c.user_id = ? AND c.contents_id = ? ORDER BY c.seq DESC LIMIT 1";
    sqlite::SqliteStatement select(db, sql.c_str());
    select.bind(1, ctx.auth.userId).bind(2, contentsId);
    if (!select.step()) {
        return false;
    }
    ContentsRecord r = ContentsRecord::read(select);
    select.reset();
    answer.raw("FileType", r.fileType);
    answer.text("Title", r.title);
    answer.text("Author", r.author);
    answer.text("Keywords", r.keywords);
    answer.text("DistributorName", r.distributorName);
    answer.text("DistributorURL", r.distributorUrl);
    if (r.fileSize) {
        answer.raw("FileSize", std::to_string(*r.fileSize));
    }
    if (!r.originalFileName.empty()) {
        answer.text("OriginalFileName", r.originalFileName);
    }
    if (r.pageCount) {
        answer.raw("PageCount", std::to_string(*r.pageCount));
    }
    // Sales are looked up by the download ID of the chosen entry, not by the contents ID as for a
    // store publication.
    writeSales(answer, db, SalesRecords::ofContents(db, r.downloadId));
    return true;
}
} // namespace

XmlAnswer ContentsInfoMessage::answer(MessageContext& ctx)
{
    XmlAnswer answer("GetContentsInfo");
    std::string contentsId = ctx.params.value("ContentsID");
    if (!Validation::isContentsId(contentsId)) {
        answer.setStatus(WebLibStatus::kInvalidParam, "malformed or missing ContentsID");
        return answer;
    }
    if (answerFromStore(answer, ctx, contentsId) || answerFromAccount(answer, ctx, contentsId)) {
        answer.setStatus(WebLibStatus::kGetContentsInfoOk, "success");
    } else {
        answer.setStatus(WebLibStatus::kNotFound, "unknown contents ID");
    }
    return answer;
}

} // namespace weblibd
