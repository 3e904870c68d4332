#pragma once
#include <cstdint>
#include <string>

// One store entry of a data file.
struct Sales {
    std::string title;
    std::string url;
    std::string iconname;
    std::string iconurl;
    std::int32_t type = 0;
};
