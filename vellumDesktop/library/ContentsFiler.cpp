/*
 * Moves contents between labels, Unlabeled and the trash box, and works out where a restore should
 * put them back. FileContents first settles the label, then changes each content's tag and recycle
 * flag and gathers the assignments its caller has to send. Being in the trash box is a flag on the
 * content, not a tag, which lets RestoreTargets find the earlier label again. RestoreTargets files
 * nothing itself: it groups the IDs by target, so that each group can go to FileContents in one
 * call.
 */
#include "library/ContentsFiler.h"

#include "database/VellumDBStartup.h"
#include "database/VellumDBTransaction.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsTag.h"
#include "database/VellumDB_Label.h"
#include "library/LabelEditing.h"

namespace VellumLibrary {

FilingResult FileContents(const std::string& libraryDBPath, const FilingTarget& target,
                          const std::vector<std::int32_t>& ids, const std::string& trashBoxName)
{
    using Kind = FilingTarget::Kind;
    FilingResult result;
    // Every moved content or none: the rows change in one transaction.
    VellumDBTransaction transaction(libraryDBPath);
    VellumDB_Contents contents(transaction);
    contents.OpenContents_DB();
    VellumDB_ContentsTag tags(transaction);
    tags.OpenContents_DB();

    // Unlabeled needs no label row, so labelFound keeps its default of true and the loop below
    // runs.
    std::optional<VellumDB_labeltable> label;
    if (target.kind != Kind::Unlabeled) {
        VellumDB_Label labels(transaction);
        labels.OpenContents_DB();
        auto trash = labels.SelectDataByColumn("label_id", VellumDBStartup::kTrashLabelId);
        if (trash && trash->name != trashBoxName) {
            trash->name = trashBoxName;
            trash->last_modify = VellumDB::CurrentUTCTime();
            labels.UpdateData(*trash);
        }
        // LiveLabelNamed passes over the trash box's row, so a label target that happens to carry
        // its display name does not find it.
        label = target.kind == Kind::TrashBox ? trash : LiveLabelNamed(labels, target.labelName);
        result.labelFound = label.has_value();
        if (label)
            result.labelId = label->label_id.value_or("");
    }

    // Without a label the loop gets an empty list: nothing is filed, yet the touch below and the
    // commit still take place.
    for (std::int32_t id : result.labelFound ? ids : std::vector<std::int32_t>()) {
        auto content = contents.SelectDataFromID(id);
        if (!content)
            continue;
        result.filed.push_back(id);
        const std::string key = std::to_string(id);
        switch (target.kind) {
        case Kind::TrashBox:
            content->recycle = 1; // the label stays, for a content taken out again
            break;
        case Kind::Unlabeled:
            // Only a tag that is really there yields an assignment; for a content without one the
            // web library has nothing to change.
            if (tags.SelectDataByColumn("id", key)) {
                tags.DeleteData("id", key);
                result.assignments.push_back({"0", content->download_id.value_or("")});
            }
            content->recycle = 0;
            break;
        case Kind::Label:
            // Replacing an existing row rather than adding a second keeps one tag per content,
            // which look-ups by ID such as the one in RestoreTargets count on.
            if (tags.SelectDataByColumn("id", key))
                tags.UpdateData({id, result.labelId});
            else
                tags.InsertData({id, result.labelId});
            content->recycle = 0;
            result.assignments.push_back({result.labelId, content->download_id.value_or("")});
            break;
        }
        contents.UpdateData(*content);
    }
    // Every ID given is touched, filed or not, as a drop on a label does.
    for (std::int32_t id : ids)
        contents.UpdateLastModify(std::to_string(id));
    transaction.Commit();
    return result;
}

std::map<std::optional<std::string>, std::vector<std::int32_t>> RestoreTargets(const std::string& libraryDBPath,
                                                                               const std::vector<std::int32_t>& ids)
{
    std::map<std::optional<std::string>, std::vector<std::int32_t>> targets;
    VellumDB_ContentsTag tags(libraryDBPath);
    tags.OpenContents_DB();
    VellumDB_Label labels(libraryDBPath);
    labels.OpenContents_DB();
    // With 5 and 9 tagged by the live label "Novels" and 7 without a tag, the IDs 5, 7, 9 give
    // nullopt: {7} and "Novels": {5, 9}.
    for (std::int32_t id : ids) {
        std::optional<std::string> name;
        const auto tag = tags.SelectDataByColumn("id", std::to_string(id));
        if (tag && tag->label_id && *tag->label_id != VellumDBStartup::kTrashLabelId) {
            const auto row = labels.SelectDataByColumn("label_id", *tag->label_id);
            if (row && row->delete_flag == 0 && row->name)
                name = row->name;
        }
        targets[name].push_back(id);
    }
    return targets;
}

} // namespace VellumLibrary
