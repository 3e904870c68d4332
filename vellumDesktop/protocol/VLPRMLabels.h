#pragma once
#include <string>
#include <vector>

#include "protocol/VLEntityContentsLabel.h"
#include "protocol/VLEntityLabel.h"

// Parameters of SetLabel: labels keyed "ID<n>".
struct VLPRMSetLabel {
    std::string LibraryID;
    std::string AccessCode;
    std::string UserID;
    std::vector<VLEntityLabel> LabelLists;
    std::string getParamString() const;
};

// Parameters of UpdateLabel (and of SetLabel for lists): labels keyed "LabelID<n>".
struct VLPRMUpdateLabel {
    std::string LibraryID;
    std::string AccessCode;
    std::string UserID;
    std::vector<VLEntityLabel> LabelLists;
    std::string getParamString() const;
};

// Parameters of UpdateContentsLabel: label assignments; no user ID is sent.
struct VLPRMUpdateContentsLabel {
    std::string LibraryID;
    std::string AccessCode;
    std::vector<VLEntityContentsLabel> ContentsLabelList;
    std::string getParamString() const;
};

// Parameters of GetContentsInfo.
struct VLPRMGetContentsInfo {
    std::string LibraryID;
    std::string AccessCode;
    std::string ContentsID;
    std::string getParamString() const;
};
