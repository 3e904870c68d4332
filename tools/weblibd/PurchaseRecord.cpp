/*
 * Writes purchases to the purchase table and answers questions about them. Each function runs a
 * single statement on the shared connection and takes no lock itself.
 */
#include "tools/weblibd/PurchaseRecord.h"

#include "sqlite/SqliteStatement.h"
#include "tools/weblibd/WebLibDatabase.h"

namespace weblibd {

void PurchaseRecord::record(WebLibDatabase& db, const std::string& downloadId, const std::string& userId,
                            const std::string& contentsId, std::int64_t now)
{
    sqlite::SqliteStatement insert(
        db.connection(), "INSERT INTO purchase(download_id, user_id, contents_id, created) VALUES(?, ?, ?, ?)");
    insert.bind(1, downloadId).bind(2, userId).bind(3, contentsId).bind(4, now).run();
}

// The download ID alone selects the purchase; an unknown one gives no value rather than an error.
std::optional<PurchaseRecord::Sale> PurchaseRecord::find(WebLibDatabase& db, const std::string& downloadId)
{
    sqlite::SqliteStatement select(db.connection(), "SELECT user_id, contents_id FROM purchase WHERE download_id = ?");
    select.bind(1, downloadId);
    if (!select.step()) {
        return std::nullopt;
    }
    return Sale{select.textAt(0), select.textAt(1)};
}

bool PurchaseRecord::sold(WebLibDatabase& db, const std::string& userId, const std::string& contentsId)
{
    // An empty account or contents ID never counts as sold, and the table is not asked.
    if (userId.empty() || contentsId.empty()) {
        return false;
    }
    sqlite::SqliteStatement select(db.connection(),
                                   "SELECT 1 FROM purchase WHERE contents_id = ? AND user_id = ? LIMIT 1");
    select.bind(1, contentsId).bind(2, userId);
    return select.step();
}

// Looks only at other accounts' purchases, so it is independent of sold(): for contents bought by
// accounts A and B, both functions return true for A. If A is the only buyer, this one returns
// false.
bool PurchaseRecord::soldToAnother(WebLibDatabase& db, const std::string& userId, const std::string& contentsId)
{
    sqlite::SqliteStatement select(db.connection(),
                                   "SELECT 1 FROM purchase WHERE contents_id = ? AND user_id <> ? LIMIT 1");
    select.bind(1, contentsId).bind(2, userId);
    return select.step();
}

} // namespace weblibd
