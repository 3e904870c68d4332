#pragma once
// Small vocabulary types shared by every layer.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

using QNBytes = std::vector<std::uint8_t>;

// A point in time with whole-second precision, as every date text of the library has.
using QNDate = std::chrono::time_point<std::chrono::system_clock, std::chrono::seconds>;

// Extra information carried by an exception: key -> text, kept in key order.
using QNUserInfo = std::map<std::string, std::string>;

// A string dictionary as stored in the property-list files.
using QNStringDict = std::map<std::string, std::string>;
