#include "tools/weblibd/SalesRecords.h"

#include "tools/weblibd/SqliteStatement.h"
#include "tools/weblibd/XmlAnswer.h"

namespace weblibd {

namespace SalesRecords {

std::vector<std::string> ofContents(SqliteConnection& db, const std::string& downloadId)
{
    SqliteStatement select(db, "SELECT sales_id FROM contents_sales WHERE download_id = ? ORDER BY sales_id");
    select.bind(1, downloadId);
    std::vector<std::string> ids;
    while (select.step()) {
        ids.push_back(std::to_string(select.integer(0)));
    }
    return ids;
}

std::vector<std::string> ofPublication(SqliteConnection& db, const std::string& contentsId)
{
    SqliteStatement select(db, "SELECT sales_id FROM publication_sales WHERE contents_id = ? ORDER BY rowid");
    select.bind(1, contentsId);
    std::vector<std::string> ids;
    while (select.step()) {
        ids.push_back(std::to_string(select.integer(0)));
    }
    return ids;
}

void write(XmlAnswer& answer, SqliteConnection& db, const std::vector<std::int64_t>& salesIds, bool withDeleteFlag)
{
    SqliteStatement select(db, "SELECT title, type, sales_url, icon_url, delete_flag FROM sales WHERE sales_id = ?");
    for (std::int64_t id : salesIds) {
        select.bind(1, id);
        if (select.step()) {
            answer.open("Sales");
            answer.raw("SalesID", std::to_string(id));
            answer.text("Title", select.text(0));
            answer.text("Type", std::to_string(select.integer(1)));
            answer.text("SalesURL", select.text(2));
            answer.text("IconURL", select.text(3));
            if (withDeleteFlag) {
                answer.raw("DeleteFlag", select.integer(4) ? "true" : "false");
            }
            answer.close("Sales");
        }
        select.reset();
    }
}

} // namespace SalesRecords

} // namespace weblibd
