#include "ContentsListMessage.h"

#include <algorithm>
#include <set>
#include <vector>

#include "ContentsRecord.h"
#include "FormParams.h"
#include "MessageContext.h"
#include "SalesRecords.h"
#include "ServerClock.h"
#include "SqliteStatement.h"
#include "Validation.h"
#include "WebLibDatabase.h"
#include "WebLibStatus.h"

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
} // namespace

XmlAnswer ContentsListMessage::answer(MessageContext& ctx)
{
    XmlAnswer answer("GetContents");
    SqliteConnection& db = ctx.db.connection();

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
    {
        SqliteStatement select(db, "SELECT sync_run, sync_started FROM library WHERE library_id = ?");
        select.bind(1, ctx.auth.libraryId);
        if (select.step()) {
            run = select.integer(0);
            started = select.integer(1);
        }
    }
    if (offset == 0 || run == 0) {
        run += 1;
        started = ctx.clock.now();
        SqliteStatement update(db, "UPDATE library SET sync_run = ?, sync_started = ? WHERE library_id = ?");
        update.bind(1, run).bind(2, started).bind(3, ctx.auth.libraryId).run();
    }

    std::string sql = std::string("SELECT ") + ContentsRecord::columns() +
                      ", (k.download_id IS NULL OR k.run = ?1) AS is_new"
                      " FROM contents c"
                      " LEFT JOIN library_known k ON k.library_id = ?2 AND k.download_id = c.download_id"
                      " LEFT JOIN publication p ON p.contents_id = c.contents_id"
                      " WHERE c.user_id = ?3 AND ((k.download_id IS NULL AND c.delete_flag = 0) OR k.run = ?1"
                      "   OR (k.run <> ?1 AND (?4 IS NULL OR c.changed >= ?4)))"
                      " ORDER BY is_new DESC, c.seq LIMIT ?5 OFFSET ?6";
    SqliteStatement select(db, sql.c_str());
    select.bind(1, run).bind(2, ctx.auth.libraryId).bind(3, ctx.auth.userId).bind(4, since);
    select.bind(5, static_cast<std::int64_t>(pageSize + 1)).bind(6, static_cast<std::int64_t>(offset));

    std::vector<std::pair<ContentsRecord, bool>> page;
    bool more = false;
    while (select.step()) {
        if (static_cast<long long>(page.size()) == pageSize) {
            more = true;
            break;
        }
        page.emplace_back(ContentsRecord::read(select), select.integer(ContentsRecord::kColumnCount) != 0);
    }
    select.reset();

    SqliteStatement markSent(db, "INSERT OR IGNORE INTO library_known(library_id, download_id, run) VALUES(?, ?, ?)");
    std::set<std::int64_t> salesIds;
    for (auto& [record, isNew] : page) {
        record.salesIds = SalesRecords::ofContents(db, record.downloadId);
        for (const std::string& id : record.salesIds) {
            salesIds.insert(std::stoll(id));
        }
        if (isNew) {
            record.writeNew(answer, ctx.storeBaseUrl);
            markSent.bind(1, ctx.auth.libraryId).bind(2, record.downloadId).bind(3, run).run();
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
