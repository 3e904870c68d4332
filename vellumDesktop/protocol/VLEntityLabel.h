#pragma once
#include <string>
#include "common/WebLibVocabulary.h"

// One label: key, name (a "/"-joined path for nested labels), last change (UTC), deletion flag.
struct VLEntityLabel {
    std::string LabelID;
    std::string Name;
    std::string LastModify;
    std::string DeleteFlag;
};

inline constexpr const char* kTrashLabelID = WebLibLabel::kTrashBoxId;
