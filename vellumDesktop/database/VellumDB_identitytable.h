#pragma once
#include <cstdint>
#include <optional>
#include <string>

// One row of library_identity: part of the account identity ("lid", "aid", "ac").
// Fields in column order; a new record has every integer 0 and every string absent.
struct VellumDB_identitytable {
    std::optional<std::string> name;
    std::optional<std::string> value;

    bool operator==(const VellumDB_identitytable&) const = default;
};
