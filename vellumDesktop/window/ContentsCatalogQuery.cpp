#include "window/ContentsCatalogQuery.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// Four plain scans in ID order merged here cost less than a join or looking up each content's
// tag and sales mark. The rows are sorted here as well: contents downloaded at the same time keep
// their registration order, and the sort needs no temporary files of SQLite's.
constexpr const char* kInfos = "SELECT id,title,author,distributor_name,keywords,download_date,last_access_date,"
                               "thumb_filename FROM library_contents_info ORDER BY id";
constexpr const char* kContents = "SELECT id,file_name,file_type,recycle,delete_flag FROM library_contents ORDER BY id";
// A content's first tag is the one stored first, as everywhere else in the library.
constexpr const char* kTags = "SELECT id,label_id FROM library_contents_tag ORDER BY id,rowid";
constexpr const char* kSales = "SELECT DISTINCT id FROM library_contents_sales ORDER BY id";

} // namespace

ContentsSnapshot ContentsCatalogQuery::readNewestFirst(const ContentsSnapshot* previous)
{
    ContentsSnapshot snapshot;
    auto& records = snapshot.records;
    // Growing the buffers row by row would copy them several times over.
    if (previous) {
        records.reserve(previous->size() + previous->size() / 16);
        snapshot.reserveText(previous->textSize() + previous->textSize() / 16);
    }
    Statement infos = Prepare(kInfos);
    while (Next(infos)) {
        CatalogRecord& record = records.emplace_back();
        record.id = infos.int32("id");
        record.title = snapshot.append(infos.textView("title"));
        record.author = snapshot.append(infos.textView("author"));
        record.distributor = snapshot.append(infos.textView("distributor_name"));
        record.keywords = snapshot.append(infos.textView("keywords"));
        record.downloadDate = snapshot.append(infos.textView("download_date"));
        record.lastAccessDate = snapshot.append(infos.textView("last_access_date"));
        record.thumbFileName = snapshot.append(infos.textView("thumb_filename"));
    }

    const auto byId = [](const CatalogRecord& record, std::int32_t id) { return record.id < id; };
    // Described contents without a content row are left out.
    std::vector<bool> withRow(records.size(), false);
    Statement contents = Prepare(kContents);
    auto next = records.begin();
    while (Next(contents)) {
        const std::int32_t id = contents.int32("id");
        next = std::lower_bound(next, records.end(), id, byId);
        if (next == records.end() || next->id != id)
            continue;
        withRow[static_cast<std::size_t>(next - records.begin())] = true;
        next->fileName = snapshot.append(contents.textView("file_name"));
        next->fileType = snapshot.append(contents.textView("file_type"));
        next->recycle = contents.int32("recycle");
        next->deleteFlag = contents.int32("delete_flag");
    }

    Statement tags = Prepare(kTags);
    next = records.begin();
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

    // Newest first: the positions are sorted (by their dates gathered side by side, which keeps
    // the comparisons in the cache), then the records put in that order in place.
    std::vector<std::pair<std::string_view, std::uint32_t>> dated;
    dated.reserve(records.size());
    for (std::uint32_t i = 0; i < records.size(); ++i)
        if (withRow[i])
            dated.emplace_back(snapshot.view(records[i].downloadDate), i);
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::uint32_t> order;
    order.reserve(dated.size());
    for (const auto& [date, i] : dated)
        order.push_back(i);
    if (order.size() < records.size()) {
        // Some left out (rare): a copy in order.
        std::vector<CatalogRecord> sorted;
        sorted.reserve(order.size());
        for (std::uint32_t i : order)
            sorted.push_back(records[i]);
        records = std::move(sorted);
        return snapshot;
    }
    // Position i takes the record at order[i]; each cycle of that permutation is walked once.
    std::vector<bool> placed(order.size(), false);
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (placed[start])
            continue;
        const CatalogRecord first = records[start];
        std::size_t at = start;
        for (;;) {
            placed[at] = true;
            const std::size_t from = order[at];
            if (from == start) {
                records[at] = first;
                break;
            }
            records[at] = records[from];
            at = from;
        }
    }
    return snapshot;
}

void ContentsCatalogQuery::MapForReading()
{
    // A library of a few hundred thousand contents; a larger file is read as before past this.
    Statement map = Prepare("PRAGMA mmap_size = 1073741824");
    Next(map);
}

std::int64_t ContentsCatalogQuery::dataVersion()
{
    Statement query = Prepare("PRAGMA data_version");
    return Next(query) ? query.int64("data_version") : 0;
}
