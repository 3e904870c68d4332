#pragma once
#include <optional>
#include <string>

namespace weblibd {

class FormParams;

// The numbered records of a request: "DataCount" gives how many, fields carry the number
// ("DownloadID1", "DownloadID2", ...). Absent "DataCount" means no records.
namespace RecordList {
inline constexpr int kMaxRecords = 5000;
// The number of records, or nullopt when "DataCount" is malformed or above kMaxRecords.
std::optional<int> count(const FormParams& params);
// "true"/"false" in any letter case -> the flag; "" -> nullopt (no change); else sets `bad`.
std::optional<bool> flag(const std::string& text, bool& bad);
// A raw date-like text the server keeps and sends back unchanged: at most 64 bytes, printable.
bool isRawText(const std::string& text);
} // namespace RecordList

} // namespace weblibd
