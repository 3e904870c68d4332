/*
 * Brings a full-text index in step with the library's contents, or reports what the index holds.
 * The index path comes from the current library's id; after that, control goes either to status or
 * to TextIndexer, which works through the library's sources. The cancel flag joins the two threads
 * involved: InterruptWatcher sets it and the indexer is given its address. Progress goes to m_err
 * and results to m_out, so redirected output holds the result alone.
 */
#include "vellumctl/IndexCommand.h"

#include <atomic>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "fulltext/TextExtractor.h"
#include "fulltext/TextIndex.h"
#include "fulltext/TextIndexer.h"
#include "library/LibraryDescription.h"
#include "vellumctl/CommandArguments.h"
#include "vellumctl/InterruptWatcher.h"
#include "vellumctl/JsonOutput.h"
#include "vellumctl/TerminalText.h"
#include "vellumctl/UsageError.h"
#include "common/VellumUtilPath.h"

using namespace VellumText;

namespace {

// Counts in decimal megabytes of 1,000,000 bytes: 12,340,000 gives "12.3 MB", and 20,000 gives
// "0.0 MB".
std::string Megabytes(std::int64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

} // namespace

int IndexCommand::run(const CommandArguments& arguments)
{
    if (arguments.flag("--status") && arguments.flag("--rebuild"))
        throw UsageError("index: give --status or --rebuild, not both.");
    const bool json = arguments.flag("--json");
    const std::string path = TextIndex::PathForLibrary(VellumLibrary::LibraryDescription::Current().libraryId);
    // Status returns before the sources are gathered, and gives 0 even when some contents could
    // not be indexed.
    if (arguments.flag("--status")) {
        status(path.c_str(), json);
        return 0;
    }
    // The old index must go before TextIndex is constructed on the same path below, or the run
    // would start from the old entries.
    if (arguments.flag("--rebuild"))
        TextIndex::Delete(path);

    const std::vector<TextSource> sources = TextIndexer::LibrarySources(
        *VellumUtil::GetFilePath(VellumUtil::LibraryDB), *VellumUtil::GetDirPath(VellumUtil::ContentsDir));
    TextIndex index(path);
    const TextExtractor extractor(TextExtractor::DefaultHelperPath(), ExtractionLimits{});
    std::atomic<bool> cancel = false;
    TextIndexer::Summary summary;
    const bool terminal = ::isatty(::fileno(m_err)) == 1;
    {
        // The inner block ends the watcher before the results are printed: its destructor joins
        // the thread that writes cancel and puts the previous signal handlers back.
        InterruptWatcher watcher([&cancel] { cancel = true; });
        summary = TextIndexer(index, extractor)
                      .run(
                          sources,
                          [&](std::size_t done, std::size_t total, const TextSource&) {
                              if (!terminal)
                                  return;
                              // done + 1 counts the content being worked on, capped at the total:
                              // of 12, done 0 shows 1 and done 12 would show 12. No line feed ends
                              // the text, so it is flushed by hand.
                              std::fprintf(m_err, "\rIndexing %zu of %zu contents", std::min(done + 1, total), total);
                              std::fflush(m_err);
                          },
                          &cancel);
        if (terminal)
            std::fputs("\r\033[K", m_err);
    }
    if (json) {
        const nlohmann::ordered_json document = {{"index", path},
                                                 {"indexed", summary.indexed},
                                                 {"not_indexed", summary.notIndexed},
                                                 {"removed", summary.removed},
                                                 {"unchanged", summary.unchanged},
                                                 {"interrupted", summary.cancelled}};
        JsonOutput::Print(m_out, document);
    } else {
        std::fprintf(m_out, "indexed: %zu\nnot indexed: %zu\nremoved: %zu\nunchanged: %zu\n", summary.indexed,
                     summary.notIndexed, summary.removed, summary.unchanged);
        if (summary.cancelled)
            std::fputs("interrupted: the next \"vellumctl index\" goes on from here\n", m_out);
    }
    // Only a cancelled run gives 1; contents that could not be indexed are counted above but leave
    // the status at 0.
    return summary.cancelled ? 1 : 0;
}

void IndexCommand::status(const char* indexPath, bool json)
{
    TextIndex index(indexPath);
    const IndexStatus status = index.status();
    if (json) {
        nlohmann::ordered_json skipped = nlohmann::ordered_json::array();
        for (const IndexedDocument& document : status.skipped)
            skipped.push_back({{"id", document.contentId},
                               {"contents_id", document.contentsKey},
                               {"reason", document.notIndexedReason.value_or("")}});
        // Here not_indexed is a list with a reason for each content, while run prints a plain
        // count under the same key.
        const nlohmann::ordered_json document = {
            {"index", indexPath},    {"indexed", status.indexed},      {"not_indexed", std::move(skipped)},
            {"pages", status.pages}, {"text_bytes", status.textBytes}, {"index_bytes", status.fileBytes}};
        JsonOutput::Print(m_out, document);
        return;
    }
    using TerminalText::Printable;
    std::fprintf(m_out, "index: %s\ncontents indexed: %zu\ncontents not indexed: %zu\npages with text: %lld\n",
                 Printable(indexPath).c_str(), status.indexed, status.notIndexed, static_cast<long long>(status.pages));
    std::fprintf(m_out, "text: %s\nindex size: %s\n", Megabytes(status.textBytes).c_str(),
                 Megabytes(status.fileBytes).c_str());
    for (const IndexedDocument& document : status.skipped)
        std::fprintf(m_out, "not indexed: %d\t%s\n", document.contentId,
                     Printable(document.notIndexedReason.value_or("")).c_str());
}
