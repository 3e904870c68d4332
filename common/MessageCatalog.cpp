/*
 * Reads a binary catalog of key and text pairs into a map and answers lookups from it. load
 * collects the bytes and parse checks and copies them, so the catalog does not depend on the
 * buffer afterwards. An unusable file gives an empty catalog instead of an error, and lookups then
 * return nullopt.
 */
#include "common/MessageCatalog.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;
constexpr std::size_t kMaxCatalogBytes = 16 * 1024 * 1024;

// memcpy allows an offset that is not aligned. The caller must have checked that four bytes lie
// there.
std::uint32_t readWord(std::string_view bytes, std::size_t offset, bool swapped)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return swapped ? __builtin_bswap32(value) : value;
}

} // namespace

MessageCatalog MessageCatalog::load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string bytes;
    bytes.reserve(4096);
    char buffer[4096];
    // The last block is usually short: read then fails, but gcount still tells how many bytes
    // arrived.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxCatalogBytes)
            return {};
    }
    return parse(bytes);
}

MessageCatalog MessageCatalog::parse(std::string_view bytes)
{
    MessageCatalog catalog;
    if (bytes.size() < 28)
        return catalog;
    const std::uint32_t magic = readWord(bytes, 0, false);
    if (magic != kMagic && magic != kMagicSwapped)
        return catalog;
    const bool swapped = magic == kMagicSwapped;
    // Held in 64 bits so the bounds checks cannot wrap: a count of 0x20000000 times 8 would be 0
    // in 32 bits and pass.
    const std::uint64_t count = readWord(bytes, 8, swapped);
    const std::uint64_t keysAt = readWord(bytes, 12, swapped);
    const std::uint64_t textsAt = readWord(bytes, 16, swapped);
    if (keysAt + count * 8 > bytes.size() || textsAt + count * 8 > bytes.size())
        return catalog;

    auto stringAt = [&](std::uint64_t tableAt, std::uint64_t index) -> std::optional<std::string_view> {
        // An entry is a length followed by an offset, 4 bytes each: with a table at 28, entry 2
        // has them at 44 and 48.
        const std::uint64_t length = readWord(bytes, tableAt + index * 8, swapped);
        const std::uint64_t offset = readWord(bytes, tableAt + index * 8 + 4, swapped);
        if (offset + length > bytes.size())
            return std::nullopt;
        return bytes.substr(offset, length);
    };
    for (std::uint64_t i = 0; i < count; ++i) {
        auto key = stringAt(keysAt, i);
        auto text = stringAt(textsAt, i);
        // A pair that points outside the file is skipped alone; the others stay usable.
        if (!key || !text || key->empty()) // the empty key holds the catalog's header
            continue;
        catalog.m_entries.emplace(std::string(*key), std::string(*text));
    }
    return catalog;
}

std::optional<std::string> MessageCatalog::lookup(const std::string& key) const
{
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return std::nullopt;
    return found->second;
}
