#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VellumText {

class TextExtractor;
class TextIndex;

// A content of the library whose text belongs in the index.
struct TextSource {
    std::int32_t contentId = 0;
    std::string contentsKey;
    std::string filePath;
};

// Brings a text index in step with the library: contents that are new or whose file changed are
// read (TextExtractor) and stored, those no longer in the library forgotten, and unchanged ones
// (indexed, or not indexed with a reason) left alone. Every content is committed on its own, so
// a run stopped at any point (cancel, a crash, the computer switched off) goes on where it was
// the next time. While one content is stored the next is read (on a thread of the indexer's own,
// still one reader process at a time). One owner thread.
class TextIndexer final {
public:
    struct Summary {
        std::size_t indexed = 0; // read and stored in this run
        std::size_t notIndexed = 0; // recorded as not indexed in this run
        std::size_t removed = 0;
        std::size_t unchanged = 0;
        bool cancelled = false;
    };
    // Called before each content that is read: `done` of `total` contents to read.
    using Progress = std::function<void(std::size_t done, std::size_t total, const TextSource& next)>;

    TextIndexer(TextIndex& index, const TextExtractor& extractor);

    // The PDF contents of the library database at `libraryDBPath` that have their file in
    // `contentsFolder` and are not deleted (those in the trash box included). Raises QNException.
    static std::vector<TextSource> LibrarySources(const std::string& libraryDBPath, const std::string& contentsFolder);

    // Indexes what changed among `sources`. Raises sqlite::SqliteError, or QNException when the
    // text reader cannot be started.
    Summary run(const std::vector<TextSource>& sources, const Progress& progress = {},
                const std::atomic<bool>* cancel = nullptr);

private:
    TextIndex& m_index;
    const TextExtractor& m_extractor;
};

} // namespace VellumText
