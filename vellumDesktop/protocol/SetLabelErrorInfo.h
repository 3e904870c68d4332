#pragma once
#include <string>

// One label the server refused.
struct SetLabelErrorInfo {
    std::string LabelID;
    std::string Status;
    std::string StatusDescription;
};
