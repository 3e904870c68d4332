/*
 * Finds, adds, renames and deletes labels in the library database and sends the changed rows to
 * the server. Labels form a tree through their names alone, with "/" between the levels, so
 * renaming or deleting one also changes the rows below it. The local change comes first and clears
 * `registerd` on the rows it returns; the caller then hands those rows to SendNewLabel or
 * SendChangedLabels. Deleting keeps the label rows and sets their delete_flag, while the tags that
 * pointed to them are removed.
 */
#include "library/LabelEditing.h"

#include "common/QNUtilCodec.h"
#include "common/QNUtilSystem.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDBTransaction.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsTag.h"
#include "database/VellumDB_Label.h"
#include "protocol/VLServerConnectionWrapper.h"

namespace VellumLibrary {

namespace {

// A row without a label ID is not the trash box: an empty optional never equals one that holds a
// value.
bool isTrashRow(const VellumDB_labeltable& row)
{
    return row.label_id == std::optional<std::string>(VellumDBStartup::kTrashLabelId);
}

} // namespace

std::optional<VellumDB_labeltable> LiveLabelNamed(VellumDB_Label& labels, const std::string& name)
{
    std::vector<VellumDB_labeltable> rows;
    labels.SelectDataArrayByColumn(rows, "name", name);
    // Several rows can share a name, for instance a deleted label and its successor, so the first
    // live one is taken rather than the first found.
    for (const auto& row : rows)
        if (row.delete_flag == 0 && !isTrashRow(row))
            return row;
    return std::nullopt;
}

std::optional<VellumDB_labeltable> LiveLabelNamed(const std::string& libraryDBPath, const std::string& name)
{
    VellumDB_Label labels(libraryDBPath);
    labels.OpenContents_DB();
    return LiveLabelNamed(labels, name);
}

VellumDB_labeltable AddLabel(const std::string& libraryDBPath, const std::string& name)
{
    VellumDB_labeltable row;
    // Eight random bytes make an ID of 16 hexadecimal digits, chosen here without asking the
    // server.
    row.label_id = QNUtil::base16enc(QNUtil::randomData(8), false);
    row.name = name;
    row.last_modify = VellumDB::CurrentUTCTime();
    row.delete_flag = 0;
    row.registerd = 0; // until the server has taken it
    VellumDB_Label labels(libraryDBPath);
    labels.OpenContents_DB();
    labels.InsertData(row);
    return row;
}

std::vector<VellumDB_labeltable> RenameLabel(const std::string& libraryDBPath, const std::string& oldName,
                                             const std::string& newName)
{
    // The label, those below it and their contents change together or not at all.
    VellumDBTransaction transaction(libraryDBPath);
    VellumDB_Label labels(transaction);
    labels.OpenContents_DB();
    // An unknown name returns an empty list before anything has been written, so there is nothing
    // to commit.
    std::optional<VellumDB_labeltable> row = LiveLabelNamed(labels, oldName);
    if (!row)
        return {};

    std::vector<VellumDB_labeltable> changed;
    std::vector<VellumDB_labeltable> below;
    // Fetched by the old name, which the rows below still carry at this point.
    labels.GetChildrenByName(below, oldName);
    for (auto& child : below) {
        if (child.delete_flag != 0 || isTrashRow(child))
            continue;
        // Only the leading part is exchanged: renaming "Books" to "Novels" turns "Books/2020" into
        // "Novels/2020". This needs each child's name to begin with oldName.
        child.name = newName + child.name->substr(oldName.size());
        child.registerd = 0;
        labels.UpdateData(child);
        changed.push_back(child);
    }
    row->name = newName;
    row->last_modify = VellumDB::CurrentUTCTime();
    row->registerd = 0;
    labels.UpdateData(*row);
    // The renamed label itself comes last in the list, after the labels below it.
    changed.push_back(*row);

    VellumDB_ContentsTag tags(transaction);
    VellumDB_Contents contents(transaction);
    for (const auto& tag : tags.SelectDataByColumnToArray("label_id", row->label_id.value_or("")))
        contents.UpdateLastModify(std::to_string(tag.id));
    transaction.Commit();
    return changed;
}

DeletedLabels MarkLabelDeleted(const std::string& libraryDBPath, const std::string& name)
{
    // Taken once, so that all rows marked in this call carry the same time.
    const std::string now = VellumDB::CurrentUTCTime();
    DeletedLabels deleted;
    // The labels, their contents' moves to the trash box and the lost tags: all or nothing.
    VellumDBTransaction transaction(libraryDBPath);
    VellumDB_Label labels(transaction);
    std::vector<VellumDB_labeltable> rows;
    labels.GetAllData(rows);
    for (auto& row : rows) {
        const std::string rowName = row.name.value_or("");
        // The trash box's row is never a user label, whatever its display name.
        if (isTrashRow(row) || !(rowName == name || rowName.starts_with(name + "/")))
            continue;
        row.last_modify = now;
        row.delete_flag = 1;
        row.registerd = 0;
        labels.UpdateData(row);
        deleted.marked.push_back(row);
    }

    VellumDB_ContentsTag tags(transaction);
    VellumDB_Contents contents(transaction);
    for (const auto& label : deleted.marked) {
        const std::string labelId = label.label_id.value_or("");
        // The tags have to be read before they are deleted, as they are the only record here of
        // which contents the label held.
        const auto tagged = tags.SelectDataByColumnToArray("label_id", labelId);
        tags.DeleteData("label_id", labelId);
        for (const auto& tag : tagged) {
            auto content = contents.SelectDataFromID(tag.id);
            // A tag whose content no longer exists is removed like the others but yields no
            // assignment.
            if (!content)
                continue;
            // In the trash box and now without a tag, the content is one that RestoreTargets sends
            // to Unlabeled.
            content->recycle = 1;
            contents.UpdateData(*content);
            contents.UpdateLastModify(std::to_string(tag.id));
            // "0" in place of a label ID reports the content as unlabeled, as FileContents does.
            deleted.unlabeled.push_back({"0", content->download_id.value_or("")});
        }
    }
    transaction.Commit();
    return deleted;
}

std::shared_ptr<VLDTO> SendNewLabel(const std::string& libraryDBPath, const VellumDB_labeltable& row)
{
    // The server is asked first because MarkLabelsRegistered works from its answer, which also
    // goes back to the caller.
    auto answer = VLServerConnectionWrapper::SetLabel(row);
    VLServerConnectionWrapper::MarkLabelsRegistered(libraryDBPath, {row}, answer);
    return answer;
}

std::shared_ptr<VLDTO> SendChangedLabels(const std::string& libraryDBPath, const std::vector<VellumDB_labeltable>& rows)
{
    // Takes rows as RenameLabel returns them or as MarkLabelDeleted lists them in `marked`; the
    // whole list goes out in one call and shares one answer.
    auto answer = VLServerConnectionWrapper::UpdateLabelWithList(rows);
    VLServerConnectionWrapper::MarkLabelsRegistered(libraryDBPath, rows, answer);
    return answer;
}

} // namespace VellumLibrary
