/*
 * Holds one sale's fields as optional texts, so an unset field differs from an empty one.
 */
#pragma once
#include <optional>
#include <string>

// One sale (a store's sales channel).
struct VLEntitySales {
    std::optional<std::string> SalesID;
    std::optional<std::string> Title;
    std::optional<std::string> Type;
    std::optional<std::string> SalesURL;
    std::optional<std::string> IconURL;
    std::optional<std::string> DeleteFlag;
};
