#pragma once
#include <cstdint>
#include <optional>
#include <string>

// One row of library_sales: a store entry.
// Fields in column order; a new record has every integer 0 and every string absent.
struct VellumDB_salestable {
    std::int32_t sales_id = 0;
    std::optional<std::string> sales_title;
    std::optional<std::string> sales_url;
    std::optional<std::string> icon_name;
    std::optional<std::string> icon_url;
    std::int32_t type = 0;

    bool operator==(const VellumDB_salestable&) const = default;
};
