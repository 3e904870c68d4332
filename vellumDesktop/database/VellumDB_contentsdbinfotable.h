#pragma once
#include <cstdint>
#include <optional>
#include <string>

// One row of db_info: a fact about the library database ("version", "aid", "LastSyncDate").
// Fields in column order; a new record has every integer 0 and every string absent.
struct VellumDB_contentsdbinfotable {
    std::optional<std::string> name;
    std::optional<std::string> value;

    bool operator==(const VellumDB_contentsdbinfotable&) const = default;
};
