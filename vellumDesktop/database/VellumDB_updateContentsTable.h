#pragma once
#include <cstdint>
#include <optional>
#include <string>

// One row of update_contents: a content change that the web library has not yet received.
// Fields in column order; a new record has every integer 0 and every string absent.
struct VellumDB_updateContentsTable {
    std::optional<std::string> download_id;
    std::optional<std::string> last_access_date;
    std::optional<std::string> recycle;
    std::optional<std::string> last_modify;
    std::int32_t delete_flag = 0;

    bool operator==(const VellumDB_updateContentsTable&) const = default;
};
