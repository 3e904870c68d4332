#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What a property list may cost before libplist builds it. libplist parses by recursion (a list
// nested 100,000 deep overflows the stack) and its dictionaries grow slowly with millions of
// keys, so the bytes are measured first by a scan that neither recurses nor allocates per node.
// Our lists (settings, registry, preferences, Info.plist) are a few levels deep and a few
// thousand entries at most. Stateless; safe from any thread.
class PropertyListBudget final {
public:
    static constexpr std::size_t kMaxBytes = 1u << 20;
    // Containers (dict, array) inside one another, the top-level dictionary included.
    static constexpr std::size_t kMaxDepth = 32;
    // Elements of the XML form, objects of the binary form.
    static constexpr std::size_t kMaxNodes = 50000;

    // Why the bytes are over budget ("nested more than 32 deep"); nothing when within it. Bytes
    // that are not a well-formed list are left for libplist to refuse.
    static std::optional<std::string> Exceeded(std::string_view bytes);

private:
    static std::optional<std::string> ExceededXml(std::string_view xml);
    static std::optional<std::string> ExceededBinary(std::string_view binary);
};
