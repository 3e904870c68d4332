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
    std::int64_t labelsAsked = 0;
    {
        SqliteStatement select(db, "SELECT sync_run, sync_started, labels_asked FROM library WHERE library_id = ?");
        select.bind(1, ctx.auth.libraryId);
        if (select.step()) {
            run = select.integer(0);
            started = select.integer(1);
            labelsAsked = select.integer(2);
        }
    }
    if (offset == 0 || run == 0) {
        // The run's date is when this synchronisation began: its label request, when that came
        // after the previous run, so that a label changed meanwhile is listed next time.
        std::int64_t now = ctx.clock.now();
        started = labelsAsked > started ? std::min(now, labelsAsked) : now;
        run += 1;
        SqliteStatement update(db, "UPDATE library SET sync_run = ?, sync_started = ? WHERE library_id = ?");
        update.bind(1, run).bind(2, started).bind(3, ctx.auth.libraryId).run();
    }

    // New contents come first, then the changed ones, each in the order they were recorded. Two
    // queries that follow the (user, seq) index: no sorting of the whole list for every page.
    const std::string from = std::string("SELECT ") + ContentsRecord::columns() +
                             " FROM contents c"
                             " LEFT JOIN library_known k ON k.library_id = ?2 AND k.download_id = c.download_id"
                             " LEFT JOIN publication p ON p.contents_id = c.contents_id";
    // Sent in an earlier run that started after the client's date (or any run, without a date):
    // the client never kept that run's result, so those contents are new to it still.
    const std::string resend = "(k.run <> 0 AND c.delete_flag = 0 AND (?4 IS NULL OR k.stamp > ?4))";
    const std::string newWhere =
        " WHERE c.user_id = ?3 AND ((k.download_id IS NULL AND c.delete_flag = 0) OR k.run = ?1 OR " + resend + ")";
    const std::string changedWhere = " WHERE c.user_id = ?3 AND k.run <> ?1 AND NOT " + resend +
                                     " AND (?4 IS NULL OR c.changed >= ?4)";

    std::vector<std::pair<ContentsRecord, bool>> page;
    auto fetch = [&](const std::string& where, bool isNew, std::int64_t skip, std::int64_t limit) {
        std::string sql = from + where + " ORDER BY c.seq LIMIT ?5 OFFSET ?6";
        SqliteStatement select(db, sql.c_str());
        select.bind(1, run).bind(2, ctx.auth.libraryId).bind(3, ctx.auth.userId).bind(4, since);
        select.bind(5, limit).bind(6, skip);
        while (select.step()) {
            page.emplace_back(ContentsRecord::read(select), isNew);
        }
    };
    const std::int64_t wanted = pageSize + 1; // one more than a page tells whether more follow
    fetch(newWhere, true, offset, wanted);
    if (static_cast<std::int64_t>(page.size()) < wanted) {
        std::int64_t newTotal = offset + static_cast<std::int64_t>(page.size());
        if (page.empty() && offset > 0) {
            SqliteStatement count(db, (std::string("SELECT COUNT(*) FROM contents c LEFT JOIN library_known k"
                                                   " ON k.library_id = ?2 AND k.download_id = c.download_id") +
                                       newWhere)
                                          .c_str());
            count.bind(1, run).bind(2, ctx.auth.libraryId).bind(3, ctx.auth.userId).bind(4, since);
            newTotal = count.step() ? count.integer(0) : 0;
        }
        fetch(changedWhere, false, std::max<std::int64_t>(0, offset - newTotal),
              wanted - static_cast<std::int64_t>(page.size()));
    }
    bool more = static_cast<std::int64_t>(page.size()) > pageSize;
    if (more) {
        page.pop_back();
    }

    SqliteStatement markSent(db, "INSERT INTO library_known(library_id, download_id, run, stamp) VALUES(?1, ?2, ?3, ?4)"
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
