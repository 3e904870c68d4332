#pragma once
#include <string>
#include <vector>

#include "protocol/VLEntityContentsInfo.h"

// Parameters of SetContents and UpdateContents: the account values and the records to send.
struct VLPRMSetContents {
    std::string UserID;
    std::string LibraryID;
    std::string AccessCode;
    std::vector<VLEntityContentsInfo> DownloadContents;

    // SetContents: the head, then per record (numbered from 1) every present, non-empty field.
    std::string getParamString() const;
    // UpdateContents: the head, then DownloadID, LastAccessDate, LastModify and Delete per record.
    std::string getParamStringforUpdate() const;
};
