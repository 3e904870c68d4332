/*
 * Prints the library's contents, narrowed by label or trash and by an optional search text. The
 * contents are read once and stay in place; what moves through the steps is a vector of positions
 * into them, first chosen by label, then thinned by the search, then ordered, then printed as JSON
 * or tab-separated lines. Options are checked before the library is read, and a label path is
 * resolved against the label rows before the contents are loaded.
 */
#include "vellumctl/ListCommand.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "vellumctl/CommandArguments.h"
#include "library/ContentsMatcher.h"
#include "library/ContentsOrder.h"
#include "vellumctl/JsonOutput.h"
#include "library/LabelSelection.h"
#include "library/LibraryContents.h"
#include "library/LibraryStartup.h"
#include "common/QNException.h"
#include "vellumctl/TerminalText.h"
#include "vellumctl/UsageError.h"
#include "common/VellumUtilPath.h"

using namespace VellumLibrary;

namespace {

// The label IDs the command line asks for; raises when a named label does not exist.
std::vector<std::string> RequestedLabelIDs(const CommandArguments& arguments,
                                           const std::vector<VellumDB_labeltable>& labelRows,
                                           const FixedLabelNames& names)
{
    const auto labelPath = arguments.value("--label");
    if (arguments.flag("--trash"))
        return {std::string(kTrashBoxID)};
    // Without a label path the All-contents name stands in for an id, as the Unlabeled name does
    // below.
    if (!labelPath)
        return {names.allContents};
    std::vector<std::string> ids = LabelIDsOfPath(*labelPath, labelRows, names);
    const bool unlabeled = *labelPath == names.unlabeled || *labelPath == names.allContents + "/" + names.unlabeled;
    // A lone Unlabeled id is a fitting answer only when the path asked for Unlabeled, with or
    // without the All-contents name in front; for another path it is taken to mean that no such
    // label exists.
    if (ids == std::vector<std::string>{names.unlabeled} && !unlabeled)
        throw QNException(QNExceptionName::kInvalidParam, 0, "no label \"" + *labelPath + "\".");
    return ids;
}

} // namespace

void ListCommand::run(const CommandArguments& arguments, const std::optional<std::string>& searchText)
{
    const std::string command = searchText ? "search" : "list";
    if (arguments.flag("--trash") && arguments.value("--label"))
        throw UsageError(command + ": give --label or --trash, not both.");
    std::optional<ContentsSortField> sortField;
    if (const auto sort = arguments.value("--sort")) {
        sortField = ContentsSortFieldNamed(*sort);
        if (!sortField)
            throw UsageError(command + ": --sort takes title, author, distributor, downloaded or last-opened, not \"" +
                             *sort + "\".");
    }
    const std::string libraryPath = *VellumUtil::GetFilePath(VellumUtil::LibraryDB);
    const FixedLabelNames names = FixedLabelNames::Localized();
    LibraryStartup::Run();
    const std::vector<VellumDB_labeltable> labelRows = ReadLabelRows(libraryPath);
    const std::vector<std::string> labelIds = RequestedLabelIDs(arguments, labelRows, names);

    const std::vector<LibraryContent> contents =
        ReadContentsNewestFirst(libraryPath, *VellumUtil::GetDirPath(VellumUtil::ContentsDir));
    std::vector<std::size_t> positions = ContentsUnderLabels(contents, labelIds, names, true);
    if (searchText) {
        const ContentsMatcher matcher(*searchText);
        // Only positions are removed, so the remaining ones keep their order and still point at
        // the right contents. The label name is not part of the key that is searched.
        std::erase_if(positions, [&](std::size_t position) {
            const LibraryContent& content = contents[position];
            return !matcher.Matches(
                ContentsMatcher::MatchKey(content.title, content.author, content.distributor, content.keywords));
        });
    }
    const bool reverse = arguments.flag("--reverse");
    // --reverse flips the field's own first direction: for a field that starts descending, true !=
    // true gives false and it sorts ascending; without the flag, true != false keeps it
    // descending.
    if (sortField)
        SortContents(positions, contents, *sortField, SortsDescendingFirst(*sortField) != reverse);
    else if (reverse)
        std::reverse(positions.begin(), positions.end());

    // emplace keeps the first row when an id occurs twice, and rows without an id are passed over.
    std::map<std::string, std::string> labelNames;
    for (const auto& row : labelRows)
        if (row.label_id)
            labelNames.emplace(*row.label_id, row.name.value_or(""));
    const auto labelOf = [&labelNames](const LibraryContent& content) {
        // A content without a tag, or with one that no label row carries, gets an empty label
        // name.
        const auto found = content.tag ? labelNames.find(*content.tag) : labelNames.end();
        return found == labelNames.end() ? std::string() : found->second;
    };

    if (arguments.flag("--json")) {
        // A plain nlohmann::json object sorts its keys by name, so the order written below is not
        // the order printed. With no positions left, an empty array is printed.
        nlohmann::json array = nlohmann::json::array();
        for (const std::size_t position : positions) {
            const LibraryContent& content = contents[position];
            // label_id is null without a tag, while label is then an empty string; last_opened is
            // null when its date is empty.
            array.push_back({{"id", content.id},
                             {"download_id", content.downloadId},
                             {"contents_id", content.contentsId},
                             {"type", content.fileType},
                             {"title", content.title},
                             {"author", content.author},
                             {"distributor", content.distributor},
                             {"keywords", content.keywords},
                             {"label_id", content.tag ? nlohmann::json(*content.tag) : nlohmann::json()},
                             {"label", labelOf(content)},
                             {"downloaded", content.downloadDate},
                             {"last_opened", content.lastAccessDate.empty() ? nlohmann::json()
                                                                            : nlohmann::json(content.lastAccessDate)},
                             {"pages", content.pageCount},
                             {"file_present", content.fileExists},
                             {"in_trash", content.recycle == 1}});
        }
        JsonOutput::Print(m_out, array);
        return;
    }
    using TerminalText::Printable;
    for (const std::size_t position : positions) {
        const LibraryContent& content = contents[position];
        std::fprintf(m_out, "%d\t%s\t%s\t%s\t%s\t%s\t%s\n", content.id, Printable(content.downloadId).c_str(),
                     Printable(content.fileType).c_str(), Printable(content.title).c_str(),
                     Printable(content.author).c_str(), Printable(labelOf(content)).c_str(),
                     content.fileExists ? "yes" : "no");
    }
}
