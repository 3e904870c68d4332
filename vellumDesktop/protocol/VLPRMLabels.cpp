/*
 * Renders the parameter structs for labels, label assignments and content queries into message
 * bodies through VLParamBuilder. The two label structs share labelBody and differ only in the key
 * of the ID.
 */
#include "protocol/VLPRMLabels.h"

#include "protocol/VLParamBuilder.h"

namespace {

std::string labelBody(const std::string& keyName, const std::string& userId, const std::string& libraryId,
                      const std::string& accessCode, const std::vector<VLEntityLabel>& labels)
{
    VLParamBuilder body;
    if (!labels.empty())
        body.count(labels.size());
    body.raw("UserID", userId).raw("LibraryID", libraryId).raw("AccessCode", accessCode);
    int number = 0;
    // The number advances for each label even when a field is empty and left out, so the remaining
    // fields stay with their label: without a LastModify2, the third label still uses 3.
    for (const auto& label : labels) {
        ++number;
        body.raw(keyName, number, label.LabelID)
            .escaped("Name", number, label.Name)
            .raw("LastModify", number, label.LastModify)
            .raw("Delete", number, label.DeleteFlag);
    }
    return body.text();
}

} // namespace

std::string VLPRMSetLabel::getParamString() const
{
    return labelBody("ID", UserID, LibraryID, AccessCode, LabelLists);
}

std::string VLPRMUpdateLabel::getParamString() const
{
    return labelBody("LabelID", UserID, LibraryID, AccessCode, LabelLists);
}

std::string VLPRMUpdateContentsLabel::getParamString() const
{
    VLParamBuilder body;
    if (!ContentsLabelList.empty())
        body.count(ContentsLabelList.size());
    body.raw("LibraryID", LibraryID).raw("AccessCode", AccessCode);
    int number = 0;
    // LabelID and DownloadID with the same number form one assignment.
    for (const auto& assignment : ContentsLabelList) {
        ++number;
        body.raw("LabelID", number, assignment.LabelID).raw("DownloadID", number, assignment.DownloadID);
    }
    return body.text();
}

std::string VLPRMGetContentsInfo::getParamString() const
{
    VLParamBuilder body;
    body.raw("LibraryID", LibraryID).raw("AccessCode", AccessCode).raw("ContentsID", ContentsID);
    // The guard matters when all three values are empty: substr(1) on an empty string throws
    // std::out_of_range.
    std::string text = body.text();
    // The first field has no leading "&".
    return text.empty() ? text : text.substr(1);
}
