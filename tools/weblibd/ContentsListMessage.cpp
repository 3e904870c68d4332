#include "tools/weblibd/ContentsListMessage.h"

#include <algorithm>
#include <set>
#include <vector>

#include "tools/weblibd/ContentsRecord.h"
#include "tools/weblibd/FormParams.h"
#include "tools/weblibd/MessageContext.h"
#include "tools/weblibd/SalesRecords.h"
#include "tools/weblibd/ServerClock.h"
#include "sqlite/SqliteConnection.h"
#include "sqlite/SqliteStatement.h"
#include "tools/weblibd/Validation.h"
#include "tools/weblibd/WebLibDatabase.h"
#include "common/WebLibVocabulary.h"

namespace weblibd {

namespace {
// Parses an optional non-negative decimal parameter; false when it is malformed.
bool readCount(const FormParams& params, const char* key, long long& out)
{
    std::string text = params.value(key);
    if (text.empty()) {
        out = 0;
        return true;
    }
    if (!Validation::isNumber(text)) {
        return false;
    }
    out = std::stoll(text);
    return true;
}

constexpr int kRecordColumns = 23; // the columns of ContentsRecord::columns()

// Fixes the run's list when it starts: first the contents new to the library, then those it knows
// that changed at or after the date, each in the order they were recorded. The pages of the run
// are read from this list, so they do not shift while contents change or are sent.
void snapshot(MessageContext& ctx, const std::optional<std::int64_t>& since)
{
    sqlite::SqliteConnection& db = ctx.db.connection();
    sqlite::SqliteStatement clear(db, "DELETE FROM run_list WHERE library_id = ?");
    clear.bind(1, ctx.auth.libraryId).run();
    // Sent in an earlier run that began after the client's date (or in any run, without a date):
    // the client did not keep that run's result, so those contents are new to it still.
    const char* const sql = "INSERT INTO run_list(library_id, position, seq, is_new)"
                            " SELECT ?1, row_number() OVER (ORDER BY is_new DESC, seq) - 1, seq, is_new FROM ("
                            "  SELECT c.seq AS seq, CASE WHEN k.download_id IS NULL"
                            "      OR (k.run <> 0 AND (?3 IS NULL OR k.stamp > ?3)) THEN 1 ELSE 0 END AS is_new,"
                            "    c.delete_flag AS deleted, c.changed AS changed, k.download_id AS known"
                            "  FROM contents c"
                            "  LEFT JOIN library_known k ON k.library_id = ?1 AND k.download_id = c.download_id"
                            "  WHERE c.user_id = ?2)"
                            " WHERE (is_new = 1 AND deleted = 0) OR (is_new = 0 AND (?3 IS NULL OR changed >= ?3))";
    sqlite::SqliteStatement insert(db, sql);
    insert.bind(1, ctx.auth.libraryId).bind(2, ctx.auth.userId).bind(3, since).run();
}
} // namespace

XmlAnswer ContentsListMessage::answer(MessageContext& ctx)
{
    XmlAnswer answer("GetContents");
    sqlite::SqliteConnection& db = ctx.db.connection();

    long long offset = 0;
    long long pageSize = 0;
    if (!readCount(ctx.params, "Offset", offset) || !readCount(ctx.params, "DataMax", pageSize)) {
        answer.setStatus(WebLibStatus::kInvalidParam, "Offset and DataMax must be decimal numbers");
        return answer;
    }
    if (pageSize == 0) {
        pageSize = kDefaultPageSize;
    }
    pageSize = std::min<long long>(pageSize, kMaxPageSize);

    std::optional<std::int64_t> since;
    if (auto dateText = ctx.params.get("LastSyncDate"); dateText && !dateText->empty()) {
        since = ServerClock::parse(*dateText);
        if (!since) {
            answer.setStatus(WebLibStatus::kInvalidParam, "LastSyncDate is not a date");
            return answer;
        }
    }

    // The run: started by the first page, continued by the following ones.
    std::int64_t run = 0;
    std::int64_t started = 0;
    std::int64_t labelsAsked = 0;
    {
        sqlite::SqliteStatement select(db,
                                       "SELECT sync_run, sync_started, labels_asked FROM library WHERE library_id = ?");
        select.bind(1, ctx.auth.libraryId);
        if (select.step()) {
            run = select.int64At(0);
            started = select.int64At(1);
            labelsAsked = select.int64At(2);
        }
    }
    if (offset == 0 || run == 0) {
        // The run's date is when this synchronisation began: its label request, when that came
        // after the previous run, so that a label changed meanwhile is listed next time.
        std::int64_t now = ctx.clock.now();
        started = labelsAsked > started ? std::min(now, labelsAsked) : now;
        run += 1;
        sqlite::SqliteStatement update(db, "UPDATE library SET sync_run = ?, sync_started = ? WHERE library_id = ?");
        update.bind(1, run).bind(2, started).bind(3, ctx.auth.libraryId).run();
        snapshot(ctx, since);
    }

    // The page, one row more than asked for to tell whether more follow.
    std::string sql = std::string("SELECT ") + ContentsRecord::columns() +
                      ", r.is_new FROM run_list r JOIN contents c ON c.seq = r.seq"
                      " LEFT JOIN publication p ON p.contents_id = c.contents_id"
                      " WHERE r.library_id = ? AND r.position >= ? ORDER BY r.position LIMIT ?";
    sqlite::SqliteStatement select(db, sql.c_str());
    select.bind(1, ctx.auth.libraryId).bind(2, static_cast<std::int64_t>(offset));
    select.bind(3, static_cast<std::int64_t>(pageSize + 1));
    std::vector<std::pair<ContentsRecord, bool>> page;
    while (select.step()) {
        page.emplace_back(ContentsRecord::read(select), select.int64At(kRecordColumns) != 0);
    }
    select.reset();
    bool more = static_cast<long long>(page.size()) > pageSize;
    if (more) {
        page.pop_back();
    }

    sqlite::SqliteStatement markSent(
        db, "INSERT INTO library_known(library_id, download_id, run, stamp) VALUES(?1, ?2, ?3, ?4)"
            " ON CONFLICT(library_id, download_id) DO UPDATE SET run = ?3, stamp = ?4");
    std::set<std::int64_t> salesIds;
    for (auto& [record, isNew] : page) {
        record.salesIds = SalesRecords::ofContents(db, record.downloadId);
        for (const std::string& id : record.salesIds) {
            salesIds.insert(std::stoll(id));
        }
        if (isNew) {
            record.writeNew(answer, ctx.storeBaseUrl);
            markSent.bind(1, ctx.auth.libraryId).bind(2, record.downloadId).bind(3, run).bind(4, started).run();
        } else {
            record.writeUpdate(answer, ctx.storeBaseUrl);
        }
    }
    SalesRecords::write(answer, db, {salesIds.begin(), salesIds.end()}, false);
    if (more) {
        answer.raw("Offset", std::to_string(offset + pageSize));
    }
    answer.raw("LastSyncDate", ServerClock::format(started));
    answer.setStatus(more ? WebLibStatus::kGetContentsMorePages : WebLibStatus::kGetContentsLastPage,
                     more ? "more contents follow" : "success");
    return answer;
}

} // namespace weblibd
