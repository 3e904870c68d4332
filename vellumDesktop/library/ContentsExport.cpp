/*
 * Makes a PDF file name from author and title that common file systems accept, and copies a file
 * under a given name without replacing anything. ExportFileName cleans the text character by
 * character, then deals with results that are empty or reserved as a whole. CopyWithoutOverwriting
 * tries the name and then numbered variants until one is free, and returns the path it used.
 */
#include "library/ContentsExport.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

namespace VellumLibrary {

namespace {

constexpr std::size_t kMaxStemBytes = 200;
constexpr std::string_view kExtension = ".pdf";
constexpr int kMaxNumber = 9999;

// The length of the UTF-8 sequence starting at `at`, 0 when it is not a valid one.
std::size_t SequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only start overlong forms, and F5 and above lie past U+10FFFF, so they are
    // refused as lead bytes.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    const unsigned char second = byte(at + 1);
    // ED A0 80, for example, would be the surrogate U+D800 and is refused for its second byte.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

bool RefusedSomewhere(unsigned char c)
{
    return c < 0x20 || c == 0x7F ||
           std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

// Windows drops dots and spaces at the end of a name, and a leading dot hides a file on Unix.
void TrimDotsAndSpaces(std::string& text)
{
    const auto isTrimmed = [](char c) { return c == '.' || c == ' '; };
    while (!text.empty() && isTrimmed(text.back()))
        text.pop_back();
    const auto first = std::find_if_not(text.begin(), text.end(), isTrimmed);
    text.erase(text.begin(), first);
}

bool IsDeviceName(const std::string& stem)
{
    // Windows reserves these names whatever extension follows, so only the part before the first
    // dot counts: "aux.notes" is one.
    std::string base = stem.substr(0, stem.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return std::toupper(c); });
    static const std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
    if (std::find(kPlain.begin(), kPlain.end(), base) != kPlain.end())
        return true;
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '0' && base[3] <= '9';
}

} // namespace

// "Ann" and "A/B: C" give "Ann - A_B_ C.pdf"; without an author the title stands alone.
std::string ExportFileName(std::string_view author, std::string_view title)
{
    std::string wanted;
    if (!author.empty())
        wanted.append(author).append(" - ");
    wanted.append(title);

    std::string stem;
    for (std::size_t at = 0; at < wanted.size();) {
        const std::size_t length = SequenceLength(wanted, at);
        if (length == 0) {
            stem += '_';
            ++at;
            continue;
        }
        // An accepted character goes in whole or the name ends before it: at 199 bytes a
        // three-byte character stops the loop.
        if (length == 1 && RefusedSomewhere(static_cast<unsigned char>(wanted[at])))
            stem += '_';
        else if (stem.size() + length <= kMaxStemBytes)
            stem.append(wanted, at, length);
        else
            break;
        at += length;
    }
    // Comes after the cut, which may leave a space at the end. Without an author, a title of "..."
    // is trimmed to nothing and becomes "Untitled".
    TrimDotsAndSpaces(stem);
    if (stem.empty() || stem == "-" || stem == "_")
        stem = "Untitled";
    if (IsDeviceName(stem))
        stem.insert(0, "_");
    return stem + std::string(kExtension);
}

std::filesystem::path CopyWithoutOverwriting(const std::filesystem::path& source, const std::filesystem::path& folder,
                                             const std::string& fileName)
{
    // "a.b.pdf" splits at its last dot, so its second name is "a.b (2).pdf".
    const std::filesystem::path name(fileName);
    const std::string stem = name.stem().string();
    const std::string extension = name.extension().string();
    std::error_code error;
    for (int number = 1; number <= kMaxNumber; ++number) {
        const std::filesystem::path target =
            folder / (number == 1 ? fileName : stem + " (" + std::to_string(number) + ")" + extension);
        // The link itself is examined, so a dangling link counts as a taken name. A missing name
        // may come back as an error, which is the case wanted here.
        const std::filesystem::file_status status = std::filesystem::symlink_status(target, error);
        if (error && error != std::errc::no_such_file_or_directory)
            throw std::filesystem::filesystem_error("cannot export the content", source, target, error);
        if (std::filesystem::exists(status))
            continue;
        // Without overwrite options the copy creates its file exclusively: a name taken between
        // the check and the copy is still never written over.
        if (std::filesystem::copy_file(source, target, std::filesystem::copy_options::none, error))
            return target;
        if (error == std::errc::file_exists)
            continue;
        std::error_code ignored;
        std::filesystem::remove(target, ignored); // the name was free: what lies there is ours
        throw std::filesystem::filesystem_error("cannot export the content", source, target, error);
    }
    throw std::filesystem::filesystem_error("cannot export the content: every name is taken", source, folder / fileName,
                                            std::make_error_code(std::errc::file_exists));
}

} // namespace VellumLibrary
