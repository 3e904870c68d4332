/*
 * Generates property lists by appending text or bytes in plain loops. The binary form also
 * collects each object's offset as it goes, then writes the offset table and the trailer that
 * locates it.
 */
#include "tests/support/PropertyListSamples.h"

#include <cstdint>

namespace PropertyListSamples {

namespace {
constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";

void appendBigEndian(std::string& out, std::uint64_t value, int width)
{
    // The highest byte goes first: value 0x0102 with width 4 gives 00 00 01 02.
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}
} // namespace

std::string NestedXml(std::size_t depth)
{
    std::string out = kXmlHead;
    // Writing i + 1 < depth keeps depth 0 from wrapping around. Depth 3 opens two dictionaries
    // around the empty one; depths 0 and 1 both give just the empty one.
    for (std::size_t i = 0; i + 1 < depth; ++i)
        out += "<dict><key>k</key>";
    out += "<dict/>";
    for (std::size_t i = 0; i + 1 < depth; ++i)
        out += "</dict>";
    return out + "</plist>\n";
}

std::string NestedBinary(std::size_t depth)
{
    // Object 0 is the key "k"; objects 1 to depth the dictionaries, each holding the next.
    std::string out = "bplist00";
    std::string offsets;
    const auto add = [&](const std::string& object) {
        // The offset must be taken before the object is appended, so that it names the object's
        // first byte.
        appendBigEndian(offsets, out.size(), 4);
        out += object;
    };
    add("\x51k");
    for (std::size_t i = 1; i <= depth; ++i) {
        std::string dict;
        if (i < depth) {
            // One key/value pair: the reference to key 0 comes first, then the one to the next
            // dictionary.
            dict.push_back('\xD1');
            appendBigEndian(dict, 0, 4);
            appendBigEndian(dict, i + 1, 4);
        } else {
            dict.push_back('\xD0');
        }
        add(dict);
    }
    const std::size_t table = out.size();
    out += offsets;
    out.append(6, '\0');
    out.push_back(4); // offset width
    out.push_back(4); // reference width
    // The object count is the key plus the dictionaries; the top object is number 1, the outermost
    // dictionary.
    appendBigEndian(out, depth + 1, 8);
    appendBigEndian(out, 1, 8);
    appendBigEndian(out, table, 8);
    return out;
}

std::string ManyKeysXml(std::size_t keys)
{
    std::string out = kXmlHead;
    out += "<dict>";
    for (std::size_t i = 0; i < keys; ++i)
        out += "<key>k" + std::to_string(i) + "</key><string/>";
    return out + "</dict></plist>\n";
}

} // namespace PropertyListSamples
