#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sqlite/SqliteConnection.h"

namespace VellumText {

// What tells one version of a content's file from another without reading it.
struct FileState {
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds since the epoch

    // The state of the file at `path`, nothing when it cannot be read.
    static std::optional<FileState> Of(const std::string& path);
    bool operator==(const FileState&) const = default;
};

// One content as the index knows it: indexed, or recorded as not indexed with the reason.
struct IndexedDocument {
    std::int32_t contentId = 0; // the content's id in the library
    std::string contentsKey; // the content's ID, which stays when the library is built again
    FileState file;
    std::int32_t pages = 0;
    std::int32_t textPages = 0; // pages that had any text (the others are images or blank)
    std::int64_t textBytes = 0; // their text
    std::optional<std::string> notIndexedReason;
};

// One content a search found: its best page, with the words marked in a snippet of that page.
struct TextHit {
    std::int32_t contentId = 0;
    std::int32_t page = 0; // counted from 1
    std::string snippet;
    std::vector<std::pair<std::size_t, std::size_t>> marks; // [start, end) byte offsets in the snippet
};

struct IndexStatus {
    std::size_t indexed = 0;
    std::size_t notIndexed = 0;
    std::int64_t pages = 0; // pages with text, in the indexed contents
    std::int64_t textBytes = 0; // their text
    std::int64_t fileBytes = 0; // the index's files on disk
    std::vector<IndexedDocument> skipped; // the contents not indexed, with their reasons
};

// The full-text index of one library: an SQLite FTS5 database of its own, beside the library but
// never inside the library database (which travels to the user's other computers). It holds the
// text of every page of every indexed content, and for each content the state of the file it was
// read from, so that the index itself tells what is left to do after a restart. The file is
// private to the user (0600 in a 0700 folder). One connection: one owner thread at a time; other
// processes (the window, vellumctl) may use the same file at once. Raises sqlite::SqliteError.
class TextIndex final {
public:
    // Opens the index at `path`, creating it (and its folder) when missing. An index made with
    // another layout or word splitting is emptied, and a damaged one made anew, so that it is
    // built again.
    explicit TextIndex(std::string path);
    TextIndex(const TextIndex&) = delete;
    TextIndex& operator=(const TextIndex&) = delete;

    // Where the index of the library `libraryId` lies: $XDG_CACHE_HOME/vellum-desktop/text-index
    // (~/.cache when unset), since it can always be made again from the contents.
    static std::string PathForLibrary(const std::string& libraryId);
    // Deletes the index files at `path` (the database and its journal); harmless when missing.
    static void Delete(const std::string& path);

    // Every content the index knows, by content id.
    std::vector<IndexedDocument> documents();
    // Replaces what the index holds for the content: its pages' text (page i is pages[i]), or,
    // with document.notIndexedReason set, only that record. One transaction.
    void store(const IndexedDocument& document, const std::vector<std::string>& pages);
    // Forgets the content and its text.
    void remove(std::int32_t contentId);

    // The contents whose text holds every word typed (TextQuery), best first, at most
    // `maxContents`, each with its best page.
    std::vector<TextHit> search(std::string_view typed, std::size_t maxContents);
    IndexStatus status();

    const std::string& path() const { return m_path; }
    // More pages than this are not kept for one content.
    static constexpr std::int32_t kMaxPages = (1 << 20) - 1;

private:
    void open();
    void createSchema();

    std::string m_path;
    sqlite::SqliteConnection m_db;
};

} // namespace VellumText
