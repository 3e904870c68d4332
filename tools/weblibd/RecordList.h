#pragma once
#include <functional>
#include <optional>
#include <string>

namespace weblibd {

class FormParams;
class XmlAnswer;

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

// Why one record was refused; the answer names the record by its identifying field.
struct Refusal {
    const char* idField; // "DownloadID", "LabelID"
    std::string id;
    const char* status;
    std::string problem;
};
struct Tally {
    int count = 0;
    int refused = 0;
};
// Hands each record number (1 to "DataCount") to `handle` and adds an "Error" element to the
// answer for each record it refuses. A malformed "DataCount" sets the answer's status instead and
// gives nullopt.
std::optional<Tally> forEach(const FormParams& params, XmlAnswer& answer,
                             const std::function<std::optional<Refusal>(int number)>& handle);
} // namespace RecordList

} // namespace weblibd
