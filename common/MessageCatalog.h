#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// One compiled GNU gettext catalog (.mo file), read whole into memory. A key without an entry
// reads as nullopt, so callers can tell "no entry" from an entry. Immutable after loading.
class MessageCatalog final {
public:
    // Loads the catalog; a missing or malformed file gives an empty catalog.
    static MessageCatalog load(const std::string& path);
    // Parses catalog bytes; malformed input gives an empty catalog, never a crash.
    static MessageCatalog parse(std::string_view bytes);

    std::optional<std::string> lookup(const std::string& key) const;
    std::size_t size() const { return m_entries.size(); }

private:
    std::unordered_map<std::string, std::string> m_entries;
};
