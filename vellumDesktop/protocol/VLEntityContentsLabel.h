#pragma once
#include <string>

// One label assignment; LabelID "0" means no label.
struct VLEntityContentsLabel {
    std::string LabelID;
    std::string DownloadID;
};
