/*
 * Renders one set of content records in two forms: all fields for registering, four for updating.
 * Both start with the same head, which holds the count and the account values, and then number the
 * records from 1.
 */
#include "protocol/VLPRMSetContents.h"

#include "protocol/VLParamBuilder.h"

namespace {
VLParamBuilder head(const VLPRMSetContents& set)
{
    VLParamBuilder body;
    // The count has to come first, since it is written without a leading "&" and every later field
    // brings its own.
    if (!set.DownloadContents.empty())
        body.count(set.DownloadContents.size());
    body.raw("UserID", set.UserID).raw("LibraryID", set.LibraryID).raw("AccessCode", set.AccessCode);
    return body;
}
} // namespace

std::string VLPRMSetContents::getParamString() const
{
    VLParamBuilder body = head(*this);
    int number = 0;
    // Identifiers, dates and flags go raw, free texts and the distributor's address escaped. Empty
    // fields are dropped but the number still advances, so Title3 belongs to the third record even
    // if the second has no title.
    for (const auto& record : DownloadContents) {
        ++number;
        body.raw("DownloadID", number, record.DownloadID)
            .raw("ContentsID", number, record.ContentsID)
            .raw("FileType", number, record.FileType)
            .raw("DownloadDate", number, record.DownloadDate)
            .raw("LastAccessDate", number, record.LastAccessDate)
            .raw("LastModify", number, record.LastModify)
            .raw("Downloaded", number, record.Downloaded)
            .raw("Delete", number, record.Delete)
            .raw("LabelID", number, record.LabelID)
            .escaped("LabelName", number, record.LabelName)
            .raw("LabelLastModify", number, record.LabelLastModify)
            .escaped("Title", number, record.Title)
            .escaped("Author", number, record.Author)
            .escaped("Keywords", number, record.Keywords)
            .escaped("DistributorName", number, record.DistributorName)
            .escaped("DistributorUrl", number, record.DistributorUrl);
    }
    return body.text();
}

std::string VLPRMSetContents::getParamStringforUpdate() const
{
    VLParamBuilder body = head(*this);
    int number = 0;
    // One record with ID 77 and the flag "false" but no dates adds
    // "&DownloadID1=77&Delete1=false".
    for (const auto& record : DownloadContents) {
        ++number;
        body.raw("DownloadID", number, record.DownloadID)
            .raw("LastAccessDate", number, record.LastAccessDate)
            .raw("LastModify", number, record.LastModify)
            .raw("Delete", number, record.Delete);
    }
    return body.text();
}
