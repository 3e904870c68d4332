#pragma once
#include <cstdint>
#include <optional>
#include <string>

// One row of library_label: a label (folder); name is its path joined by "/".
// Fields in column order; a new record has every integer 0 and every string absent.
struct VellumDB_labeltable {
    std::optional<std::string> label_id;
    std::optional<std::string> name;
    std::optional<std::string> last_modify;
    std::int32_t delete_flag = 0;
    std::int32_t registerd = 0;

    bool operator==(const VellumDB_labeltable&) const = default;
};
