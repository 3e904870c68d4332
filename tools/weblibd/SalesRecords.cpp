/*
 * Looks up which sales entries belong to a content or a publication, and writes entries into an
 * answer. The two lookups return only IDs, as decimal text, while write takes numeric IDs and
 * reads the entry behind each one.
 */
#include "tools/weblibd/SalesRecords.h"

#include "sqlite/SqliteStatement.h"
#include "tools/weblibd/XmlAnswer.h"

namespace weblibd {

namespace SalesRecords {

std::vector<std::string> ofContents(sqlite::SqliteConnection& db, const std::string& downloadId)
{
    sqlite::SqliteStatement select(db, "SELECT sales_id FROM contents_sales WHERE download_id = ? ORDER BY sales_id");
    select.bind(1, downloadId);
    std::vector<std::string> ids;
    while (select.step()) {
        ids.push_back(std::to_string(select.int64At(0)));
    }
    return ids;
}

std::vector<std::string> ofPublication(sqlite::SqliteConnection& db, const std::string& contentsId)
{
    // Ordering by rowid rather than sales_id keeps the order of the table's rows, so IDs 7, 3
    // stored in that order come back as 7, 3.
    sqlite::SqliteStatement select(db, "SELECT sales_id FROM publication_sales WHERE contents_id = ? ORDER BY rowid");
    select.bind(1, contentsId);
    std::vector<std::string> ids;
    while (select.step()) {
        ids.push_back(std::to_string(select.int64At(0)));
    }
    return ids;
}

void write(XmlAnswer& answer, sqlite::SqliteConnection& db, const std::vector<std::int64_t>& salesIds,
           bool withDeleteFlag)
{
    // Prepared once and run again for each ID.
    sqlite::SqliteStatement select(
        db, "SELECT title, type, sales_url, icon_url, delete_flag FROM sales WHERE sales_id = ?");
    for (std::int64_t id : salesIds) {
        select.bind(1, id);
        // An ID without a row in sales is skipped and leaves no element or error.
        if (select.step()) {
            answer.open("Sales");
            answer.raw("SalesID", std::to_string(id));
            answer.text("Title", select.textAt(0));
            answer.text("Type", std::to_string(select.int64At(1)));
            answer.text("SalesURL", select.textAt(2));
            answer.text("IconURL", select.textAt(3));
            if (withDeleteFlag) {
                answer.raw("DeleteFlag", select.int64At(4) ? "true" : "false");
            }
            answer.close("Sales");
        }
        // The statement must be reset before the next ID can be bound, whether or not a row was
        // found.
        select.reset();
    }
}

} // namespace SalesRecords

} // namespace weblibd
