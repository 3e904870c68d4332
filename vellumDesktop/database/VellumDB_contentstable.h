#pragma once
#include <cstdint>
#include <optional>
#include <string>

// One row of library_contents: a content of the library.
// Fields in column order; a new record has every integer 0 and every string absent.
struct VellumDB_contentstable {
    std::int32_t id = 0;
    std::optional<std::string> contents_id;
    std::optional<std::string> download_id;
    std::optional<std::string> original_file_name;
    std::optional<std::string> file_name;
    std::optional<std::string> file_type;
    std::optional<std::string> last_modify;
    std::int32_t delete_flag = 0;
    std::int32_t file_size = 0;
    std::int32_t registerd = 0;
    std::int32_t upload = 0;
    std::int32_t recycle = 0;
    std::int32_t global_id = 0;
    std::optional<std::string> contents_url;
    std::optional<std::string> thumb_url;

    bool operator==(const VellumDB_contentstable&) const = default;
};
