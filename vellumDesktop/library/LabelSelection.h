#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/VellumDB_labeltable.h"
#include "common/WebLibVocabulary.h"

namespace VellumLibrary {

// The trash box's label ID, stored in its label row and in the tags of contents filed there.
inline constexpr std::string_view kTrashBoxID = WebLibLabel::kTrashBoxId;

// The display names of the fixed labels. All contents and Unlabeled have no label row: where a
// label ID is expected, their names stand in for it.
struct FixedLabelNames {
    std::string allContents;
    std::string unlabeled;
    std::string trashBox;

    // The names in the user's language, from the application's strings tables.
    static FixedLabelNames Localized();
};

// The label IDs a label path stands for, as the library window shows a selected label:
// - no path, or the trash box's name: the trash box's ID;
// - the All-contents name: that name;
// - otherwise (a leading All-contents name and "/" removed) the ID of every label row, in table
//   order, whose name is the path or begins with the path and "/": a label stands for itself and
//   the labels below it ("Novels" takes in "Novels/SF", never "Novel" in "Novels");
// - when no row matched (Unlabeled, or a path without label): the Unlabeled name.
std::vector<std::string> LabelIDsOfPath(const std::optional<std::string>& labelPath,
                                        const std::vector<VellumDB_labeltable>& labelRows,
                                        const FixedLabelNames& names);

// The same, reading the label table of the library database at `libraryDBPath`.
// Raises "VellumDataBaseException" when the database cannot be read.
std::vector<std::string> LabelIDsOfPath(const std::optional<std::string>& labelPath, const std::string& libraryDBPath,
                                        const FixedLabelNames& names);

// Every row of the label table of the library database at `libraryDBPath`, deleted ones included,
// in table order. Raises "VellumDataBaseException".
std::vector<VellumDB_labeltable> ReadLabelRows(const std::string& libraryDBPath);

// The name (path) of the label with that ID among the rows; empty when there is none.
std::string LabelNameOf(std::string_view labelID, const std::vector<VellumDB_labeltable>& labelRows);

// Whether a content with that tag (none: the content has no label) shows under the label ID:
// under All contents every content not filed in the trash box, under Unlabeled those without
// tag, under any other ID those tagged with it.
bool IsShownUnder(std::string_view labelID, std::optional<std::string_view> tag, const FixedLabelNames& names);

} // namespace VellumLibrary
