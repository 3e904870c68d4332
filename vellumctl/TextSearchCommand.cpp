/*
 * Looks words up in the library's text index and prints the hits as tab-separated lines or as one
 * JSON array. The hits keep the index's order; title and author come from the library database,
 * joined by content ID. The marks of a hit are byte offsets into its snippet, which become
 * brackets in the text and code point offsets in JSON.
 */
#include "vellumctl/TextSearchCommand.h"

#include <map>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "fulltext/TextIndex.h"
#include "library/LibraryContents.h"
#include "library/LibraryDescription.h"
#include "vellumctl/CommandArguments.h"
#include "vellumctl/JsonOutput.h"
#include "vellumctl/TerminalText.h"
#include "common/QNException.h"
#include "common/VellumUtilPath.h"

using namespace VellumText;

namespace {

// Code points before a byte offset of UTF-8 text: what a JSON reader counts in.
std::size_t CodePointsBefore(const std::string& text, std::size_t offset)
{
    std::size_t count = 0;
    // Continuation bytes are not counted: in "éa" the byte offset 3 gives 2 code points.
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        count += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// The snippet with its hits between brackets, for a terminal.
std::string Marked(const TextHit& hit)
{
    // The marks must be in ascending order without overlap, because each piece starts where the
    // last one ended. "a red hat" with the mark 2 to 5 becomes "a [red] hat".
    std::string text;
    std::size_t at = 0;
    for (const auto& [start, end] : hit.marks) {
        text += hit.snippet.substr(at, start - at) + "[" + hit.snippet.substr(start, end - start) + "]";
        at = end;
    }
    return text + hit.snippet.substr(at);
}

} // namespace

void TextSearchCommand::run(const CommandArguments& arguments)
{
    // The operands are joined with single spaces, and quotes inside an operand are passed on for
    // the phrase search.
    std::string typed;
    for (const std::string& word : arguments.operands())
        typed += (typed.empty() ? "" : " ") + word;
    const std::string path = TextIndex::PathForLibrary(VellumLibrary::LibraryDescription::Current().libraryId);
    struct stat info { };
    // Tested before TextIndex is constructed, so a library without an index gets this hint.
    if (::stat(path.c_str(), &info) != 0)
        throw QNException(QNExceptionName::kInvalidParam, 0,
                          "this library has no text index yet: \"vellumctl index\" makes it.");

    TextIndex index(path);
    const std::vector<TextHit> hits = index.search(typed, kMaxContents);
    // Keyed by ID for the lookup of each hit; rows marked deleted stay out and so their hits are
    // skipped.
    std::map<std::int32_t, VellumLibrary::LibraryContent> contents;
    for (VellumLibrary::LibraryContent& content : VellumLibrary::ReadContentsNewestFirst(
             *VellumUtil::GetFilePath(VellumUtil::LibraryDB), *VellumUtil::GetDirPath(VellumUtil::ContentsDir)))
        if (content.deleteFlag != 1)
            contents.emplace(content.id, std::move(content));

    const bool json = arguments.flag("--json");
    // A search without hits still prints an array, an empty one.
    nlohmann::json array = nlohmann::json::array();
    for (const TextHit& hit : hits) {
        // A content removed since the index last ran is not shown.
        const auto content = contents.find(hit.contentId);
        if (content == contents.end())
            continue;
        if (!json) {
            using TerminalText::Printable;
            // Printable turns tabs and line breaks inside a title or snippet into spaces, so a hit
            // stays one line of four fields.
            std::fprintf(m_out, "%d\t%d\t%s\t%s\n", hit.contentId, hit.page, Printable(content->second.title).c_str(),
                         Printable(Marked(hit)).c_str());
            continue;
        }
        nlohmann::json marks = nlohmann::json::array();
        for (const auto& [start, end] : hit.marks)
            marks.push_back({CodePointsBefore(hit.snippet, start), CodePointsBefore(hit.snippet, end)});
        array.push_back({{"id", hit.contentId},
                         {"contents_id", content->second.contentsId},
                         {"title", content->second.title},
                         {"author", content->second.author},
                         {"page", hit.page},
                         {"snippet", hit.snippet},
                         {"marks", std::move(marks)}});
    }
    if (json)
        JsonOutput::Print(m_out, array);
}
