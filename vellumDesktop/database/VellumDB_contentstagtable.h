#pragma once
#include <cstdint>
#include <optional>
#include <string>

// One row of library_contents_tag: the label a content carries.
// Fields in column order; a new record has every integer 0 and every string absent.
struct VellumDB_contentstagtable {
    std::int32_t id = 0;
    std::optional<std::string> label_id;

    bool operator==(const VellumDB_contentstagtable&) const = default;
};
