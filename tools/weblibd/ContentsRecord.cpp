/*
 * Carries one contents row from the database to the XML answer. A query selects columns(), read()
 * takes the values by position, and writeNew() or writeUpdate() renders them, depending on whether
 * the library already knows the contents. The sales IDs are not part of the row: the caller fills
 * salesIds after read() and before writing.
 */
#include "tools/weblibd/ContentsRecord.h"

#include "sqlite/SqliteStatement.h"
#include "tools/weblibd/StoreUrls.h"
#include "tools/weblibd/XmlAnswer.h"

namespace weblibd {

namespace {
void textIfAny(XmlAnswer& answer, const char* name, const std::string& value)
{
    if (!value.empty()) {
        answer.text(name, value);
    }
}

void rawIfAny(XmlAnswer& answer, const char* name, const std::string& value)
{
    if (!value.empty()) {
        answer.raw(name, value);
    }
}
} // namespace

const char* ContentsRecord::columns()
{
    // The order is a contract with read(), which counts through these 23 columns.
    // ContentsListMessage also relies on the number, as it appends its own column at index 23. The
    // query must name its tables c and p.
    return "c.seq, c.download_id, c.contents_id, c.file_type, c.download_date, c.last_access_date, c.last_modify, "
           "c.downloaded, c.recycle_bin, c.delete_flag, c.file_size, c.original_file_name, c.page_count, "
           "c.label_id, c.title, c.author, c.keywords, c.distributor_name, c.distributor_url, "
           "p.contents_id, p.original_file_name, p.thumb_name, p.file_size";
}

ContentsRecord ContentsRecord::read(const sqlite::SqliteStatement& row, int first)
{
    ContentsRecord r;
    // Starts at `first`, so the record's columns may stand after others in a row.
    int i = first;
    r.seq = row.int64At(i++);
    r.downloadId = row.textAt(i++);
    r.contentsId = row.textAt(i++);
    r.fileType = row.textAt(i++);
    r.downloadDate = row.textAt(i++);
    r.lastAccessDate = row.textAt(i++);
    r.lastModify = row.textAt(i++);
    r.downloaded = row.textAt(i++);
    r.recycleBin = row.textAt(i++);
    r.deleted = row.int64At(i++) != 0;
    if (!row.isNullAt(i)) {
        r.fileSize = row.int64At(i);
    }
    // Advances outside the if, so a NULL size still uses up its column and the following fields
    // stay aligned.
    ++i;
    r.originalFileName = row.textAt(i++);
    if (!row.isNullAt(i)) {
        r.pageCount = row.int64At(i);
    }
    ++i;
    r.labelId = row.textAt(i++);
    r.title = row.textAt(i++);
    r.author = row.textAt(i++);
    r.keywords = row.textAt(i++);
    r.distributorName = row.textAt(i++);
    r.distributorUrl = row.textAt(i++);
    // With a LEFT JOIN, p.contents_id is NULL exactly when no publication matched.
    r.inStore = !row.isNullAt(i++);
    r.storeFileName = row.textAt(i++);
    r.storeThumbName = row.textAt(i++);
    // The account's own value takes precedence and the store's only fills a gap: a NULL size with
    // a publication size of 2048 gives 2048, while a recorded 1000 stays 1000. The file name below
    // follows the same rule, with empty in place of NULL.
    if (!r.fileSize && !row.isNullAt(i)) {
        r.fileSize = row.int64At(i);
    }
    if (r.originalFileName.empty()) {
        r.originalFileName = r.storeFileName;
    }
    return r;
}

void ContentsRecord::writeAddresses(XmlAnswer& answer, const std::string& storeBaseUrl) const
{
    if (!inStore) {
        return;
    }
    // Uses the store's file name, because originalFileName may hold a different one registered by
    // the account.
    answer.text("ContentsURL", StoreUrls::contentsUrl(storeBaseUrl, contentsId, storeFileName));
    if (!storeThumbName.empty()) {
        answer.text("ThumbURL", StoreUrls::thumbUrl(storeBaseUrl, contentsId, storeThumbName));
    }
}

void ContentsRecord::writeNew(XmlAnswer& answer, const std::string& storeBaseUrl) const
{
    answer.open("ContentsNew");
    answer.raw("DownloadID", downloadId);
    // Optional values are left out when empty, rather than sent as empty elements.
    rawIfAny(answer, "ContentsID", contentsId);
    rawIfAny(answer, "FileType", fileType);
    textIfAny(answer, "Title", title);
    textIfAny(answer, "Author", author);
    textIfAny(answer, "Keywords", keywords);
    textIfAny(answer, "DistributorName", distributorName);
    textIfAny(answer, "DistributorURL", distributorUrl);
    if (fileSize) {
        answer.raw("FileSize", std::to_string(*fileSize));
    }
    textIfAny(answer, "OriginalFileName", originalFileName);
    if (pageCount) {
        answer.raw("PageCount", std::to_string(*pageCount));
    }
    rawIfAny(answer, "DownloadDate", downloadDate);
    rawIfAny(answer, "LastAccessDate", lastAccessDate);
    rawIfAny(answer, "LastModify", lastModify);
    rawIfAny(answer, "RecycleBin", recycleBin);
    rawIfAny(answer, "LabelID", labelId);
    for (const std::string& id : salesIds) {
        answer.raw("SalesID", id);
    }
    writeAddresses(answer, storeBaseUrl);
    answer.close("ContentsNew");
}

void ContentsRecord::writeUpdate(XmlAnswer& answer, const std::string& storeBaseUrl) const
{
    answer.open("ContentsUpdate");
    answer.raw("DownloadID", downloadId);
    textIfAny(answer, "Title", title);
    textIfAny(answer, "Author", author);
    textIfAny(answer, "Keywords", keywords);
    textIfAny(answer, "DistributorName", distributorName);
    textIfAny(answer, "DistributorURL", distributorUrl);
    rawIfAny(answer, "LastAccessDate", lastAccessDate);
    rawIfAny(answer, "LastModify", lastModify);
    rawIfAny(answer, "RecycleBin", recycleBin);
    // Sent in both states, so an update can report a deletion as well as its reversal.
    answer.raw("DeleteFlag", deleted ? "true" : "false");
    // An empty label is sent as "0", which tells the library that the contents have no label;
    // writeNew simply omits it.
    answer.raw("LabelID", labelId.empty() ? "0" : labelId);
    for (const std::string& id : salesIds) {
        answer.raw("SalesID", id);
    }
    writeAddresses(answer, storeBaseUrl);
    answer.close("ContentsUpdate");
}

} // namespace weblibd
