/*
 * Describes a folder tree as a sorted list of entries, converts that list to and from text, and
 * compares two lists. FromFolder gets its entries from disk and Parse from text, and both hold
 * names and link targets to the same rules. WriteSigned joins the pieces for the signing side: it
 * lists the folder, serializes the list and signs exactly those bytes. Problems with the input
 * leave as exceptions through refuse, while DifferenceFrom returns its finding as text.
 */
#include "update/UpdateManifest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include <cryptopp/files.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/sha.h>

#include "common/QNException.h"
#include "update/UpdateSignature.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader = "vellum-update-manifest 1";

[[noreturn]] void refuse(const std::string& reason)
{
    throw QNException(QNExceptionName::kInvalidParam, 0, reason);
}

// Yields one piece more than there are separators, empty ones included: \"a//b\" gives \"a\", \"\"
// and \"b\", and an empty text gives one empty piece. The pieces are views into `text`, which must
// outlive them.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Tabs and line breaks would break the text form, where they separate fields and entries. The null
// character needs its own search because the literal passed to find_first_of ends at it.
bool isSafeName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\t\n\r") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Since split keeps empty pieces, this also refuses a leading, trailing or doubled slash.
void checkPath(std::string_view path)
{
    for (const auto part : split(path, '/'))
        if (!isSafeName(part))
            refuse("unsafe path in the update: " + std::string(path));
}

// A link target must be relative and, read from the link's own folder, stay inside the
// application folder.
void checkLinkTarget(std::string_view linkPath, std::string_view target)
{
    if (target.empty() || target.front() == '/' || target.find_first_of("\t\n\r") != std::string_view::npos)
        refuse("link leaves the application folder: " + std::string(linkPath));
    // Follows the target by name only, without touching the disk. For the link lib/a/x the start
    // is lib, a: the target ../../bin/y steps up twice and ends at bin/y, while a third \"..\"
    // finds the list empty and is refused.
    auto folders = split(linkPath, '/');
    folders.pop_back();
    for (const auto part : split(target, '/')) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (folders.empty())
                refuse("link leaves the application folder: " + std::string(linkPath));
            folders.pop_back();
        } else {
            folders.push_back(part);
        }
    }
}

// Compares the whole relative path, so only a top-level Vellum is left out and lib/Vellum is still
// listed. The manifest cannot list itself, as it would have to contain its own digest.
bool isExcluded(const std::string& path, bool skipLibrary)
{
    if (path == UpdateManifest::kManifestPath || path == UpdateManifest::kSignaturePath)
        return true;
    return skipLibrary && (path == UpdateManifest::kLibraryFolder);
}

std::string digestOf(const std::string& file)
{
    std::string digest;
    try {
        CryptoPP::SHA256 sha;
        // `true` reads the whole file within the constructor. Each filter is owned by the one it
        // is attached to, so nothing is deleted here. `false` selects lower-case digits, the only
        // ones isDigest accepts.
        CryptoPP::FileSource source(
            file.c_str(), true,
            new CryptoPP::HashFilter(sha, new CryptoPP::HexEncoder(new CryptoPP::StringSink(digest), false)));
    } catch (const CryptoPP::Exception& e) {
        refuse("cannot read " + file + ": " + e.what());
    }
    return digest;
}

// Goes depth first and collects into one list shared by all levels, so the entry limit applies to
// the whole tree and not to each folder.
void walk(const fs::path& root, const std::string& relative, bool skipLibrary, std::vector<UpdateManifest::Entry>& out)
{
    std::error_code error;
    fs::directory_iterator it(relative.empty() ? root : root / relative, error);
    if (error)
        refuse("cannot read the folder " + relative + ": " + error.message());
    for (; it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::string path = relative.empty() ? name : relative + "/" + name;
        if (!isSafeName(name))
            refuse("unsafe name in the update: " + path);
        if (isExcluded(path, skipLibrary))
            continue;
        if (out.size() >= UpdateManifest::kMaxEntries)
            refuse("the update holds too many files");
        // Does not follow links, so a link to a folder is recorded as a link and not entered; a
        // link to its own parent cannot cause endless recursion.
        const fs::file_status status = it->symlink_status(error);
        if (error)
            refuse("cannot read " + path + ": " + error.message());
        if (fs::is_symlink(status)) {
            const std::string target = fs::read_symlink(it->path(), error).string();
            if (error)
                refuse("cannot read the link " + path);
            checkLinkTarget(path, target);
            out.push_back({'L', target, path});
        } else if (fs::is_directory(status)) {
            out.push_back({'D', "-", path});
            walk(root, path, skipLibrary, out);
        } else if (fs::is_regular_file(status)) {
            out.push_back({'F', digestOf(it->path().string()), path});
        } else {
            refuse("not a file, folder or link: " + path);
        }
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops as if the
    // folder were complete. Only this check tells the two apart.
    if (error)
        refuse("cannot read the folder " + relative + ": " + error.message());
}

bool isDigest(std::string_view text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing flushes the buffer, so the stream is tested afterwards; a full disk may show up only
    // here.
    out.close();
    if (!out)
        refuse("cannot write " + path.string());
}

} // namespace

UpdateManifest UpdateManifest::FromFolder(const std::string& folder, bool skipLibrary)
{
    UpdateManifest manifest;
    walk(fs::path(folder), {}, skipLibrary, manifest.m_entries);
    // The order of the walk is not enough, even in a sorted folder: it would give a, a/b, a-b, but
    // by bytes a-b comes before a/b. Parse demands this byte order.
    std::sort(manifest.m_entries.begin(), manifest.m_entries.end(),
              [](const Entry& a, const Entry& b) { return a.path < b.path; });
    return manifest;
}

UpdateManifest UpdateManifest::Parse(std::string_view text)
{
    if (text.size() > kMaxManifestBytes)
        refuse("the manifest is too large");
    auto lines = split(text, '\n');
    if (lines.empty() || lines.front() != kHeader)
        refuse("not an update manifest");
    // A text that ends in a line break leaves one empty last piece. Anything else there means that
    // the last line was cut short.
    if (!lines.back().empty())
        refuse("the manifest does not end with a line break");
    lines.pop_back();
    UpdateManifest manifest;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = split(lines[i], '\t');
        if (fields.size() != 3 || fields[0].size() != 1)
            refuse("malformed manifest line " + std::to_string(i + 1));
        Entry entry{fields[0][0], std::string(fields[1]), std::string(fields[2])};
        checkPath(entry.path);
        // The slash in the prefix keeps names such as VellumTools allowed.
        if (entry.path == kLibraryFolder || entry.path.starts_with(std::string(kLibraryFolder) + "/"))
            refuse("the update must not carry the library folder");
        if (entry.kind == 'F' && !isDigest(entry.value))
            refuse("malformed digest for " + entry.path);
        else if (entry.kind == 'D' && entry.value != "-")
            refuse("malformed folder entry " + entry.path);
        else if (entry.kind == 'L')
            checkLinkTarget(entry.path, entry.value);
        else if (entry.kind != 'F' && entry.kind != 'D')
            refuse("unknown manifest entry kind on line " + std::to_string(i + 1));
        // Strictly rising order also rules out listing the same path twice.
        if (!manifest.m_entries.empty() && !(manifest.m_entries.back().path < entry.path))
            refuse("manifest entries out of order at " + entry.path);
        manifest.m_entries.push_back(std::move(entry));
    }
    return manifest;
}

std::string UpdateManifest::Serialize() const
{
    std::string text = std::string(kHeader) + "\n";
    for (const auto& entry : m_entries)
        text += std::string(1, entry.kind) + "\t" + entry.value + "\t" + entry.path + "\n";
    return text;
}

// Reports one difference only. Missing and changed entries come first, in the expected order; each
// match is erased, so whatever remains in `actual` is extra. If bin/x was expected and bin/y is
// there, the answer is \"missing file bin/x\".
std::string UpdateManifest::DifferenceFrom(const UpdateManifest& expected) const
{
    auto kindName = [](char kind) { return kind == 'D' ? "folder " : kind == 'L' ? "link " : "file "; };
    std::map<std::string_view, const Entry*> actual;
    for (const auto& entry : m_entries)
        actual.emplace(entry.path, &entry);
    for (const auto& entry : expected.m_entries) {
        const auto found = actual.find(entry.path);
        if (found == actual.end())
            return std::string("missing ") + kindName(entry.kind) + entry.path;
        if (!(*found->second == entry))
            return std::string("changed ") + kindName(entry.kind) + entry.path;
        actual.erase(found);
    }
    if (!actual.empty())
        return "extra " + std::string(kindName(actual.begin()->second->kind)) + std::string(actual.begin()->first);
    return {};
}

void UpdateManifest::WriteSigned(const std::string& folder, const std::string& privateKey)
{
    const fs::path root(folder);
    std::error_code error;
    // The folder has to exist before the listing. Created later, it would be absent from the
    // manifest and show up as an extra folder when checked.
    fs::create_directories((root / kManifestPath).parent_path(), error); // listed like any folder
    const std::string text = FromFolder(folder, true).Serialize();
    const std::string signature = UpdateSignature::Sign(privateKey, text);
    writeFile(root / kManifestPath, text);
    // The line break is not part of the signature; a reader must strip it, because
    // UpdateSignature::Verify insists on the exact number of digits.
    writeFile(root / kSignaturePath, signature + "\n");
}
