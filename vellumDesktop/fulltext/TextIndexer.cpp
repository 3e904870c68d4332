/*
 * Brings the index in line with a list of contents by removing what is no longer listed and
 * reading what is new or changed. run() compares each source with the index's own records, so an
 * interrupted run resumes without any state of its own. Extraction runs on another thread, one
 * document ahead, while the index is used only by the calling thread.
 */
#include "fulltext/TextIndexer.h"

#include <future>
#include <map>
#include <set>

#include "fulltext/TextExtractor.h"
#include "fulltext/TextIndex.h"
#include "library/LibraryContents.h"

namespace VellumText {

TextIndexer::TextIndexer(TextIndex& index, const TextExtractor& extractor) : m_index(index), m_extractor(extractor)
{ }

std::vector<TextSource> TextIndexer::LibrarySources(const std::string& libraryDBPath, const std::string& contentsFolder)
{
    std::vector<TextSource> sources;
    for (const VellumLibrary::LibraryContent& content :
         VellumLibrary::ReadContentsNewestFirst(libraryDBPath, contentsFolder)) {
        // Leaving a content out here also makes run() remove its text from the index.
        if (content.deleteFlag == 1 || !content.fileExists)
            continue;
        sources.push_back({content.id, content.contentsId, contentsFolder + "/" + content.fileName});
    }
    return sources;
}

TextIndexer::Summary TextIndexer::run(const std::vector<TextSource>& sources, const Progress& progress,
                                      const std::atomic<bool>* cancel)
{
    Summary summary;
    std::map<std::int32_t, IndexedDocument> known;
    for (IndexedDocument& document : m_index.documents())
        known.emplace(document.contentId, std::move(document));

    std::set<std::int32_t> wanted;
    for (const TextSource& source : sources)
        wanted.insert(source.contentId);
    // An empty source list therefore empties the index.
    for (const auto& [contentId, document] : known) {
        if (!wanted.count(contentId)) {
            m_index.remove(contentId);
            ++summary.removed;
        }
    }

    // What is left to read, with the state its file had when it was looked at: a file changed
    // while it is read is read again next time.
    std::vector<std::pair<const TextSource*, FileState>> work;
    for (const TextSource& source : sources) {
        const std::optional<FileState> file = FileState::Of(source.filePath);
        // The content is still in `wanted`, so text indexed earlier stays while its file cannot be
        // examined.
        if (!file)
            continue;
        const auto found = known.find(source.contentId);
        // The key is compared as well because ids may be given anew when the library is rebuilt. A
        // record of a failed reading matches too, so that file is not tried again until it
        // changes.
        if (found != known.end() && found->second.file == *file && found->second.contentsKey == source.contentsKey) {
            ++summary.unchanged;
            continue;
        }
        work.emplace_back(&source, *file);
    }

    // The next document is read while this one is stored: still one reader process at a time,
    // but the index's work no longer waits for it, nor it for the index.
    const auto read = [this, &work, cancel](std::size_t at) {
        return std::async(std::launch::async, [this, cancel, path = work[at].first->filePath] {
            return m_extractor.extract(path, cancel);
        });
    };
    // A future from std::async waits in its destructor, so no reading outlives `work` or the
    // extractor, even when store() throws.
    std::future<ExtractedText> reading;
    if (!work.empty())
        reading = read(0);
    for (std::size_t done = 0; done < work.size(); ++done) {
        const auto& [source, file] = work[done];
        if (progress)
            progress(done, work.size(), *source);
        // Rethrows what extract() raised, ending the run; documents stored before that remain.
        ExtractedText text = reading.get();
        if (cancel && cancel->load()) {
            summary.cancelled = true;
            break;
        }
        // Started only after get() has returned, which keeps it to one reader at a time.
        if (done + 1 < work.size())
            reading = read(done + 1);
        if (text.outcome == ExtractedText::Outcome::Cancelled) {
            summary.cancelled = true;
            break;
        }
        IndexedDocument document;
        document.contentId = source->contentId;
        document.contentsKey = source->contentsKey;
        document.file = file;
        if (text.outcome == ExtractedText::Outcome::NotIndexed) {
            document.notIndexedReason = text.reason;
            ++summary.notIndexed;
        } else {
            ++summary.indexed;
        }
        m_index.store(document, text.pages);
    }
    // The loop reports before each document, so three documents give 0, 1 and 2 of 3, and this
    // call adds 3 of 3.
    if (progress && !summary.cancelled && !work.empty())
        progress(work.size(), work.size(), *work.back().first);
    return summary;
}

} // namespace VellumText
