#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/VLEntityContentsLabel.h"

namespace VellumLibrary {

// Where contents are filed: under a label (one tag per content, out of the trash box), under
// Unlabeled (no tag, out of the trash box) or into the trash box (its tag kept for a restore).
struct FilingTarget {
    enum class Kind { Label, Unlabeled, TrashBox };
    Kind kind = Kind::Label;
    std::string labelName; // the label's stored name (path without All contents), for Kind::Label
};

// What a filing changed.
struct FilingResult {
    bool labelFound = true; // false: no live label has that name, nothing was filed
    std::string labelId; // the label filed under, for Kind::Label
    std::vector<std::int32_t> filed; // the IDs that name a content, in the order given
    // The new assignments the web library is told of (UpdateContentsLabel); none for the trash box.
    std::vector<VLEntityContentsLabel> assignments;
};

// Files the contents in one transaction and touches their last_modify; IDs without a content
// are skipped. `trashBoxName` is the trash box's display name, which its label row is given.
// The caller sends the assignments. Raises "VellumDataBaseException".
FilingResult FileContents(const std::string& libraryDBPath, const FilingTarget& target,
                          const std::vector<std::int32_t>& ids, const std::string& trashBoxName);

// Where a restore takes each content of the trash box: back under the live label its tag names,
// or to Unlabeled (nullopt) when it has none, its label was deleted or it was filed in the trash
// box itself. Keyed by the label's stored name, in the order the IDs were given within each.
std::map<std::optional<std::string>, std::vector<std::int32_t>> RestoreTargets(const std::string& libraryDBPath,
                                                                               const std::vector<std::int32_t>& ids);

} // namespace VellumLibrary
