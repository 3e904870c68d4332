#pragma once
#include <string>

// One content or label assignment the server refused.
struct SetContentErrorInfo {
    std::string DownloadID;
    std::string Status;
    std::string StatusDescription;
};
