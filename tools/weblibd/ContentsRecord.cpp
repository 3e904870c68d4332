#include "tools/weblibd/ContentsRecord.h"

#include "tools/weblibd/SqliteStatement.h"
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
    return "c.seq, c.download_id, c.contents_id, c.file_type, c.download_date, c.last_access_date, c.last_modify, "
           "c.downloaded, c.recycle_bin, c.delete_flag, c.file_size, c.original_file_name, c.page_count, "
           "c.label_id, c.title, c.author, c.keywords, c.distributor_name, c.distributor_url, "
           "p.contents_id, p.original_file_name, p.thumb_name, p.file_size";
}

ContentsRecord ContentsRecord::read(const SqliteStatement& row, int first)
{
    ContentsRecord r;
    int i = first;
    r.seq = row.integer(i++);
    r.downloadId = row.text(i++);
    r.contentsId = row.text(i++);
    r.fileType = row.text(i++);
    r.downloadDate = row.text(i++);
    r.lastAccessDate = row.text(i++);
    r.lastModify = row.text(i++);
    r.downloaded = row.text(i++);
    r.recycleBin = row.text(i++);
    r.deleted = row.integer(i++) != 0;
    if (!row.isNull(i)) {
        r.fileSize = row.integer(i);
    }
    ++i;
    r.originalFileName = row.text(i++);
    if (!row.isNull(i)) {
        r.pageCount = row.integer(i);
    }
    ++i;
    r.labelId = row.text(i++);
    r.title = row.text(i++);
    r.author = row.text(i++);
    r.keywords = row.text(i++);
    r.distributorName = row.text(i++);
    r.distributorUrl = row.text(i++);
    r.inStore = !row.isNull(i++);
    r.storeFileName = row.text(i++);
    r.storeThumbName = row.text(i++);
    if (!r.fileSize && !row.isNull(i)) {
        r.fileSize = row.integer(i);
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
    answer.text("ContentsURL", StoreUrls::contentsUrl(storeBaseUrl, contentsId, storeFileName));
    if (!storeThumbName.empty()) {
        answer.text("ThumbURL", StoreUrls::thumbUrl(storeBaseUrl, contentsId, storeThumbName));
    }
}

void ContentsRecord::writeNew(XmlAnswer& answer, const std::string& storeBaseUrl) const
{
    answer.open("ContentsNew");
    answer.raw("DownloadID", downloadId);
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
    answer.raw("DeleteFlag", deleted ? "true" : "false");
    answer.raw("LabelID", labelId.empty() ? "0" : labelId);
    for (const std::string& id : salesIds) {
        answer.raw("SalesID", id);
    }
    writeAddresses(answer, storeBaseUrl);
    answer.close("ContentsUpdate");
}

} // namespace weblibd
