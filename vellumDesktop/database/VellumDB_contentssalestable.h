#pragma once
#include <cstdint>
#include <optional>
#include <string>

// One row of library_contents_sales: a content linked to a store entry.
// Fields in column order; a new record has every integer 0 and every string absent.
struct VellumDB_contentssalestable {
    std::int32_t id = 0;
    std::int32_t sales_id = 0;

    bool operator==(const VellumDB_contentssalestable&) const = default;
};
