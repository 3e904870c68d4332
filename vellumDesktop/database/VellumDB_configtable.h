#pragma once
#include <cstdint>
#include <optional>
#include <string>

// One row of library_config: application state kept between runs ("lvcd").
// Fields in column order; a new record has every integer 0 and every string absent.
struct VellumDB_configtable {
    std::optional<std::string> name;
    std::optional<std::string> value;

    bool operator==(const VellumDB_configtable&) const = default;
};
