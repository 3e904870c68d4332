#pragma once
#include <cstdint>
#include <optional>
#include <string>

// One row of library_contents_info: what describes a content, under the content's id.
// Fields in column order; a new record has every integer 0 and every string absent.
struct VellumDB_contentsinfotable {
    std::int32_t id = 0;
    std::optional<std::string> title;
    std::optional<std::string> author;
    std::optional<std::string> distributor_name;
    std::optional<std::string> distributor_url;
    std::optional<std::string> keywords;
    std::optional<std::string> meta_name1;
    std::optional<std::string> meta_value1;
    std::optional<std::string> meta_name2;
    std::optional<std::string> meta_value2;
    std::optional<std::string> meta_name3;
    std::optional<std::string> meta_value3;
    std::optional<std::string> meta_name4;
    std::optional<std::string> meta_value4;
    std::optional<std::string> meta_name5;
    std::optional<std::string> meta_value5;
    std::int32_t page_count = 0;
    std::optional<std::string> thumb_filename;
    std::optional<std::string> download_date;
    std::optional<std::string> last_access_date;

    bool operator==(const VellumDB_contentsinfotable&) const = default;
};
