#include "library/TextFolding.h"

#include <utf8proc.h>

#include <vector>

namespace VellumLibrary {

namespace {

constexpr utf8proc_int32_t kReplacementCharacter = 0xFFFD;
constexpr utf8proc_int32_t kVoicedSoundMark = 0x3099;
constexpr utf8proc_int32_t kSemiVoicedSoundMark = 0x309A;

bool IsDroppedMark(utf8proc_int32_t codepoint)
{
    if (codepoint == kVoicedSoundMark || codepoint == kSemiVoicedSoundMark)
        return false;
    const utf8proc_category_t category = utf8proc_category(codepoint);
    return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC || category == UTF8PROC_CATEGORY_ME;
}

// Compatibility decomposition with case folding of one code point, appended to `out`.
void AppendDecomposed(utf8proc_int32_t codepoint, std::vector<utf8proc_int32_t>& out)
{
    constexpr auto options =
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE | UTF8PROC_CASEFOLD);
    utf8proc_int32_t buffer[32];
    int boundclass = UTF8PROC_BOUNDCLASS_START;
    const utf8proc_ssize_t count = utf8proc_decompose_char(codepoint, buffer, std::size(buffer), options, &boundclass);
    if (count < 0 || count > static_cast<utf8proc_ssize_t>(std::size(buffer))) {
        out.push_back(codepoint);
        return;
    }
    for (utf8proc_ssize_t i = 0; i < count; ++i) {
        if (!IsDroppedMark(buffer[i]))
            out.push_back(buffer[i]);
    }
}

// Composes the decomposed code points and appends them to `out` as UTF-8.
void AppendComposed(std::vector<utf8proc_int32_t>& codepoints, std::string& out)
{
    if (codepoints.empty())
        return;
    // utf8proc_reencode orders marks canonically, composes, and writes UTF-8 over the same buffer
    // (at most four bytes per code point, which is the size of each element).
    const utf8proc_ssize_t length =
        utf8proc_reencode(codepoints.data(), static_cast<utf8proc_ssize_t>(codepoints.size()),
                          static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (length > 0)
        out.append(reinterpret_cast<const char*>(codepoints.data()), static_cast<std::size_t>(length));
    codepoints.clear();
}

} // namespace

std::string FoldForMatching(std::string_view utf8)
{
    std::string folded;
    folded.reserve(utf8.size());
    // Runs of ASCII take the short way: an ASCII character folds to itself in lower case, and it
    // neither composes with nor reorders around its neighbours (the only marks kept, the kana
    // sound marks, compose with kana alone). Other text goes through utf8proc run by run.
    std::vector<utf8proc_int32_t> codepoints;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
    utf8proc_ssize_t offset = 0;
    const auto size = static_cast<utf8proc_ssize_t>(utf8.size());
    while (offset < size) {
        const utf8proc_uint8_t byte = bytes[offset];
        if (byte < 0x80) {
            AppendComposed(codepoints, folded);
            folded += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
            ++offset;
            continue;
        }
        utf8proc_int32_t codepoint = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(bytes + offset, size - offset, &codepoint);
        if (length <= 0) {
            codepoint = kReplacementCharacter;
            offset += 1;
        } else {
            offset += length;
        }
        AppendDecomposed(codepoint, codepoints);
    }
    AppendComposed(codepoints, folded);
    return folded;
}

} // namespace VellumLibrary
