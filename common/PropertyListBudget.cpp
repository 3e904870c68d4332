/*
 * Measures the raw bytes of a property list against limits on size, nesting and entry count before
 * a parser builds anything from them. The size comes first, then the leading bytes choose between
 * a tag scan for XML and a walk over the object table for the binary form. Both return a short
 * reason when a limit is passed and nullopt otherwise, which also covers damaged input. The later
 * steps lean on the earlier ones: the size and count limits keep the offset arithmetic and the
 * tables small.
 */
#include "common/PropertyListBudget.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

std::string tooDeep()
{
    return "nested more than " + std::to_string(PropertyListBudget::kMaxDepth) + " deep";
}

std::string tooMany()
{
    return "more than " + std::to_string(PropertyListBudget::kMaxNodes) + " entries";
}

// Past the '>' that ends the markup begun at `at`; quoted text may hold '>'.
std::size_t endOfMarkup(std::string_view xml, std::size_t at)
{
    // The quote character that opened the current value, 0 outside quotes, so in a="it's > b"
    // neither the apostrophe nor the '>' ends anything. Markup that never closes yields the end of
    // the text, which stops the caller's loop.
    char quote = 0;
    for (std::size_t i = at; i < xml.size(); ++i) {
        const char c = xml[i];
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return xml.size();
}

// Callers pass a position behind the opening mark, so its own characters can't serve as the end:
// in "<!-->" the search starts at the '>' and finds no "-->". An unterminated section swallows the
// rest of the text.
std::size_t pastText(std::string_view xml, std::size_t at, std::string_view end)
{
    const std::size_t found = xml.find(end, at);
    return found == std::string_view::npos ? xml.size() : found + end.size();
}

// Bytes 01 02 read as 258. The cast to an unsigned byte keeps values from 0x80 up from
// sign-extending over the higher bits. Callers make sure that at + width lies within the bytes and
// that width is at most 8.
std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

} // namespace

std::optional<std::string> PropertyListBudget::Exceeded(std::string_view bytes)
{
    if (bytes.size() > kMaxBytes)
        return "larger than " + std::to_string(kMaxBytes) + " bytes";
    if (bytes.substr(0, 6) == "bplist")
        return ExceededBinary(bytes);
    return ExceededXml(bytes);
}

std::optional<std::string> PropertyListBudget::ExceededXml(std::string_view xml)
{
    // Containers count against kMaxDepth; other elements may not nest much deeper either, since
    // the parser recurses into whatever element it meets.
    const std::size_t maxElementDepth = 2 * kMaxDepth + 2;
    std::vector<bool> open; // the elements open at this point: true for a container
    std::size_t containers = 0;
    std::size_t nodes = 0;
    std::size_t i = 0;
    while ((i = xml.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = xml.substr(i);
        if (rest.starts_with("<!--")) {
            i = pastText(xml, i + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i = pastText(xml, i + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            i = pastText(xml, i + 2, "?>");
        } else if (rest.starts_with("<!")) {
            i = endOfMarkup(xml, i + 2); // a declaration opens no element
        } else if (rest.starts_with("</")) {
            // A closing tag pops the innermost element without comparing names; a surplus one is
            // ignored, so `containers` can't drop below zero.
            if (!open.empty()) {
                containers -= open.back() ? 1 : 0;
                open.pop_back();
            }
            i = endOfMarkup(xml, i + 2);
        } else {
            const std::size_t end = endOfMarkup(xml, i + 1);
            // Self-closed, as in <dict/>. The '>' is tested as well because endOfMarkup also
            // returns the end of the text for an unclosed tag.
            const bool empty = end >= 2 && xml[end - 1] == '>' && xml[end - 2] == '/';
            const std::size_t nameEnd = std::min(end, xml.find_first_of(" \t\r\n/>", i + 1));
            const std::string_view name = xml.substr(i + 1, nameEnd - i - 1);
            const bool container = name == "dict" || name == "array";
            if (++nodes > kMaxNodes)
                return tooMany();
            // An empty container still counts as a level where it stands: with 32 containers open,
            // <dict/> gives 32 + 1 > 32. Elements of all kinds together are held to 2 * 32 + 2 =
            // 66 open at once.
            if (containers + (container ? 1 : 0) > kMaxDepth || (!empty && open.size() + 1 > maxElementDepth))
                return tooDeep();
            if (!empty) {
                open.push_back(container);
                containers += container ? 1 : 0;
            }
            i = end;
        }
    }
    return std::nullopt;
}

std::optional<std::string> PropertyListBudget::ExceededBinary(std::string_view binary)
{
    // The trailer: offset and reference widths, object count, top object, offset table.
    constexpr std::size_t kHeader = 8;
    constexpr std::size_t kTrailer = 32;
    if (binary.size() < kHeader + kTrailer)
        return std::nullopt;
    const std::size_t trailer = binary.size() - kTrailer;
    const std::size_t offsetWidth = static_cast<std::uint8_t>(binary[trailer + 6]);
    const std::size_t refWidth = static_cast<std::uint8_t>(binary[trailer + 7]);
    const std::uint64_t count = bigEndian(binary, trailer + 8, 8);
    const std::uint64_t top = bigEndian(binary, trailer + 16, 8);
    const std::uint64_t table = bigEndian(binary, trailer + 24, 8);
    // Has to come before the product below and the per-object vectors: with at most 50000 objects
    // and widths up to 8, count * offsetWidth stays within 400000 and can't wrap.
    if (count > kMaxNodes)
        return tooMany();
    // table > trailer is tested before trailer - table, which would otherwise wrap. top >= count
    // also turns away a count of zero. Past this point offsetOf reads inside the file for each
    // object below count.
    if (offsetWidth < 1 || offsetWidth > 8 || refWidth < 1 || refWidth > 8 || top >= count || table > trailer ||
        count * offsetWidth > trailer - table)
        return std::nullopt; // damaged: libplist refuses it
    const auto offsetOf = [&](std::uint64_t object) {
        return bigEndian(binary, static_cast<std::size_t>(table + object * offsetWidth), offsetWidth);
    };
    // The references a container holds (a dictionary's keys, then its values); none for others.
    struct Children {
        std::size_t first = 0;
        std::uint64_t count = 0;
        bool isContainer = false;
    };
    const auto childrenOf = [&](std::uint64_t object) -> std::optional<Children> {
        const std::uint64_t at = offsetOf(object);
        if (at >= table)
            return std::nullopt;
        const auto marker = static_cast<std::uint8_t>(binary[at]);
        const unsigned kind = marker >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD)
            return Children{};
        std::uint64_t length = marker & 0x0F;
        std::size_t refs = static_cast<std::size_t>(at) + 1;
        if (length == 0x0F) { // the length follows as an integer object
            if (refs >= table || (static_cast<std::uint8_t>(binary[refs]) >> 4) != 0x1)
                return std::nullopt;
            // The low four bits are a power of two: 0x11 announces a length held in two bytes.
            const std::size_t width = std::size_t{1} << (static_cast<std::uint8_t>(binary[refs]) & 0x0F);
            if (width > 8 || refs + 1 + width > table)
                return std::nullopt;
            length = bigEndian(binary, refs + 1, width);
            refs += 1 + width;
        }
        // 0xD2 is a dictionary of two pairs, so four references follow; the array 0xA2 has two.
        // Doubling a huge length may wrap, but the next test looks at length itself first and
        // refuses it.
        const std::uint64_t references = length * (kind == 0xD ? 2 : 1);
        if (length > kMaxNodes * 2 || refs + references * refWidth > table)
            return std::nullopt;
        return Children{refs, references, true};
    };

    // Depth first without recursion, keeping each container's height (containers down to its
    // deepest leaf), so that a container shared by several parents is walked once. A list that
    // holds itself is as deep as a list can be.
    enum class State : std::uint8_t { New, Open, Done };
    std::vector<State> state(static_cast<std::size_t>(count), State::New);
    std::vector<std::uint32_t> height(static_cast<std::size_t>(count), 0);
    struct Frame {
        std::uint64_t object;
        Children children;
        std::uint64_t next;
        std::uint32_t tallestChild;
    };
    std::vector<Frame> stack;
    // Reports a height to the parent, taken to be the top of the stack, so a finished container
    // must be popped before this is called.
    const auto finished = [&](std::uint64_t object) {
        if (!stack.empty())
            stack.back().tallestChild = std::max(stack.back().tallestChild, height[object]);
    };
    const auto enter = [&](std::uint64_t object) -> std::optional<std::string> {
        if (object >= count)
            return std::nullopt; // damaged: libplist refuses it
        if (state[object] == State::Open)
            return std::string("a container that holds itself");
        if (state[object] == State::Done) {
            // The stack size is the number of containers around this one, so a shared list of
            // height 5 met below 28 open ones gives 33 and is refused without a second walk.
            if (stack.size() + height[object] > kMaxDepth)
                return tooDeep();
            finished(object);
            return std::nullopt;
        }
        const auto children = childrenOf(object);
        if (!children)
            return std::nullopt;
        if (stack.size() + (children->isContainer ? 1 : 0) > kMaxDepth)
            return tooDeep();
        // Leaves and empty containers finish at once, so a frame on the stack has at least one
        // child to visit.
        if (children->count == 0) {
            state[object] = State::Done;
            height[object] = children->isContainer ? 1 : 0;
            finished(object);
            return std::nullopt;
        }
        state[object] = State::Open;
        stack.push_back({object, *children, 0, 0});
        return std::nullopt;
    };
    // libplist asserts (and so aborts the program) on a string, a dictionary key among them, that
    // holds a NUL character: such a list is refused before it is parsed.
    for (std::uint64_t object = 0; object < count; ++object) {
        // Each object in the table is examined, including those that no reference reaches from the
        // top.
        const std::uint64_t at = offsetOf(object);
        if (at >= table)
            continue;
        const auto marker = static_cast<std::uint8_t>(binary[at]);
        const unsigned kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6)
            continue;
        std::uint64_t length = marker & 0x0F;
        std::size_t text = static_cast<std::size_t>(at) + 1;
        if (length == 0x0F) {
            if (text >= table || (static_cast<std::uint8_t>(binary[text]) >> 4) != 0x1)
                continue;
            const std::size_t width = std::size_t{1} << (static_cast<std::uint8_t>(binary[text]) & 0x0F);
            if (width > 8 || text + 1 + width > table)
                continue;
            length = bigEndian(binary, text + 1, width);
            text += 1 + width;
        }
        const std::uint64_t unit = kind == 0x6 ? 2 : 1;
        if (length > table || text + length * unit > table)
            continue; // damaged: libplist refuses it
        for (std::uint64_t i = 0; i < length; ++i) {
            // In the two-byte form both halves must be zero: 00 41 is an ordinary letter, 00 00 a
            // NUL.
            const bool nul =
                unit == 1 ? binary[text + i] == '\0' : binary[text + 2 * i] == '\0' && binary[text + 2 * i + 1] == '\0';
            if (nul)
                return std::string("a text holding a NUL character");
        }
    }
    if (auto over = enter(top))
        return over;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.children.count) {
            const std::uint64_t object = frame.object;
            state[object] = State::Done;
            // One more than the tallest child: a dictionary of strings gets 0 + 1 = 1, an array
            // holding only that dictionary 2.
            height[object] = frame.tallestChild + 1;
            stack.pop_back();
            finished(object);
            continue;
        }
        const std::uint64_t child =
            bigEndian(binary, static_cast<std::size_t>(frame.children.first + frame.next * refWidth), refWidth);
        // Advanced before enter, whose push_back may move the frames and leave `frame` dangling.
        ++frame.next;
        if (auto over = enter(child))
            return over;
    }
    return std::nullopt;
}
