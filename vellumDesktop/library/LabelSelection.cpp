/*
 * Translates between label paths, label IDs and the contents they cover. LabelIDsOfPath turns a
 * selected path into IDs by matching label rows, and IsShownUnder then tests one content's tag
 * against one such ID. Both must be given the same FixedLabelNames, because the All-contents and
 * Unlabeled names travel between them in place of IDs and are compared as plain text.
 */
#include "library/LabelSelection.h"

#include "common/QNBundle.h"
#include "database/VellumDB_Label.h"

namespace VellumLibrary {

namespace {

std::string Localized(const char* key)
{
    return QNBundle::mainBundle()->localizedString(key, std::nullopt);
}

} // namespace

FixedLabelNames FixedLabelNames::Localized()
{
    // Qualified, because inside this member the bare name would find the member itself and not the
    // helper above.
    return {VellumLibrary::Localized("VLMsgAllContents"), VellumLibrary::Localized("VLMsgUnlabeled"),
            VellumLibrary::Localized("VLMsgTrashBox")};
}

std::vector<std::string> LabelIDsOfPath(const std::optional<std::string>& labelPath,
                                        const std::vector<VellumDB_labeltable>& labelRows, const FixedLabelNames& names)
{
    if (!labelPath || *labelPath == names.trashBox)
        return {std::string(kTrashBoxID)};
    if (*labelPath == names.allContents)
        return {names.allContents};

    const std::string prefix = names.allContents + "/";
    const std::string name = labelPath->starts_with(prefix) ? labelPath->substr(prefix.size()) : *labelPath;
    // The slash keeps siblings out: for "Novels" the prefix is "Novels/", which takes "Novels/SF"
    // but not "Novels2".
    const std::string below = name + "/";
    std::vector<std::string> ids;
    for (const VellumDB_labeltable& row : labelRows) {
        const std::string& rowName = row.name ? *row.name : std::string();
        if (row.label_id && (rowName == name || rowName.starts_with(below)))
            ids.push_back(*row.label_id);
    }
    if (ids.empty())
        return {names.unlabeled};
    return ids;
}

std::vector<std::string> LabelIDsOfPath(const std::optional<std::string>& labelPath, const std::string& libraryDBPath,
                                        const FixedLabelNames& names)
{
    std::vector<VellumDB_labeltable> rows;
    // A missing path and these two fixed names are answered without looking at rows, so the
    // database is not opened for them.
    if (labelPath && *labelPath != names.trashBox && *labelPath != names.allContents)
        rows = ReadLabelRows(libraryDBPath);
    return LabelIDsOfPath(labelPath, rows, names);
}

std::vector<VellumDB_labeltable> ReadLabelRows(const std::string& libraryDBPath)
{
    VellumDB_Label table(libraryDBPath);
    table.OpenContents_DB();
    std::vector<VellumDB_labeltable> rows;
    table.GetAllData(rows);
    return rows;
}

std::string LabelNameOf(std::string_view labelID, const std::vector<VellumDB_labeltable>& labelRows)
{
    for (const VellumDB_labeltable& row : labelRows)
        if (row.label_id && *row.label_id == labelID)
            return row.name.value_or("");
    return {};
}

bool IsShownUnder(std::string_view labelID, std::optional<std::string_view> tag, const FixedLabelNames& names)
{
    if (labelID == names.allContents)
        return !tag || *tag != kTrashBoxID;
    // A tagged content is settled here, so the Unlabeled name below can match only one without a
    // tag.
    if (tag)
        return *tag == labelID;
    return labelID == names.unlabeled;
}

} // namespace VellumLibrary
