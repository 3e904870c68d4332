#include "ContentsCatalogQuery.h"

#include <algorithm>

namespace {

// Three plain scans in ID order merged here cost less than looking up each content's tag and sales
// mark. The rows are sorted here as well: contents downloaded at the same time keep their
// registration order, and the sort needs no temporary files of SQLite's.
constexpr const char* kContents =
    "SELECT i.id AS id,i.title AS title,i.author AS author,i.distributor_name AS distributor_name,"
    "i.download_date AS download_date,i.last_access_date AS last_access_date,i.thumb_filename AS thumb_filename,"
    "c.file_name AS file_name,c.file_type AS file_type,c.recycle AS recycle,c.delete_flag AS delete_flag "
    "FROM library_contents_info i JOIN library_contents c ON c.id=i.id ORDER BY i.id";
// A content's first tag is the one stored first, as everywhere else in the library.
constexpr const char* kTags = "SELECT id,label_id FROM library_contents_tag ORDER BY id,rowid";
constexpr const char* kSales = "SELECT DISTINCT id FROM library_contents_sales ORDER BY id";

} // namespace

ContentsSnapshot ContentsCatalogQuery::readNewestFirst()
{
    ContentsSnapshot snapshot;
    Statement contents = Prepare(kContents);
    while (Next(contents)) {
        CatalogRecord& record = snapshot.records.emplace_back();
        record.id = contents.int32("id");
        record.title = snapshot.append(contents.textView("title"));
        record.author = snapshot.append(contents.textView("author"));
        record.distributor = snapshot.append(contents.textView("distributor_name"));
        record.downloadDate = snapshot.append(contents.textView("download_date"));
        record.lastAccessDate = snapshot.append(contents.textView("last_access_date"));
        record.thumbFileName = snapshot.append(contents.textView("thumb_filename"));
        record.fileName = snapshot.append(contents.textView("file_name"));
        record.fileType = snapshot.append(contents.textView("file_type"));
        record.recycle = contents.int32("recycle");
        record.deleteFlag = contents.int32("delete_flag");
    }

    auto& records = snapshot.records;
    const auto byId = [](const CatalogRecord& record, std::int32_t id) { return record.id < id; };
    Statement tags = Prepare(kTags);
    auto next = records.begin();
    while (Next(tags)) {
        const std::int32_t id = tags.int32("id");
        next = std::lower_bound(next, records.end(), id, byId);
        if (next != records.end() && next->id == id && !next->tagged) {
            next->tagged = true;
            next->tag = snapshot.append(tags.textView("label_id"));
        }
    }
    Statement sales = Prepare(kSales);
    next = records.begin();
    while (Next(sales)) {
        const std::int32_t id = sales.int32("id");
        next = std::lower_bound(next, records.end(), id, byId);
        if (next != records.end() && next->id == id)
            next->hasSales = true;
    }

    // Newest first: the positions are sorted, then the records moved once.
    std::vector<std::uint32_t> order(records.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&snapshot, &records](std::uint32_t a, std::uint32_t b) {
        return snapshot.view(records[a].downloadDate) > snapshot.view(records[b].downloadDate);
    });
    std::vector<CatalogRecord> sorted;
    sorted.reserve(records.size());
    for (std::uint32_t i : order)
        sorted.push_back(records[i]);
    records = std::move(sorted);
    return snapshot;
}

std::int64_t ContentsCatalogQuery::dataVersion()
{
    Statement query = Prepare("PRAGMA data_version");
    return Next(query) ? query.int64("data_version") : 0;
}
