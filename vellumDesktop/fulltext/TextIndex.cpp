/*
 * Keeps page text in an FTS5 table and one bookkeeping row per content in a second table, tied
 * together by the row id arithmetic of FirstRow(). Opening prepares the file, registers the
 * tokenizer and then makes the tables if the stored version differs. store() and remove() change
 * both tables in one transaction, so a reader sees a content's text and record change together.
 * search() splits each matching row id back into content and page, while status() sums up what
 * documents() returns.
 */
#include "fulltext/TextIndex.h"

#include <sqlite3.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "fulltext/TextQuery.h"
#include "fulltext/TextTokenizer.h"
#include "common/QNUtilFile.h"
#include "sqlite/SqliteError.h"
#include "sqlite/SqliteStatement.h"

namespace VellumText {

namespace {

// The layout's version together with the word splitting's: either changing empties the index.
constexpr int kSchemaVersion = 100 + TextTokenizer::kVersion;
// A page's row is its content's id shifted left by this, plus the page: a content's pages are one
// range of rows, removed without a scan, and a hit tells its content and page without a join.
constexpr int kPageBits = 20;
// The snippet's hits stand between these two characters, which page text never holds (page text
// has its control characters made spaces).
constexpr char kMarkStart = '\x02';
constexpr char kMarkEnd = '\x03';
// Pages fetched per content asked for: several hits of one content share its best one.
constexpr std::size_t kRowsPerContent = 8;

// Content 3 starts at row 3145728, so its page index 4 is row 3145732; shifting right by 20 gives
// 3 again, and masking with kMaxPages gives 4.
std::int64_t FirstRow(std::int32_t contentId)
{
    return static_cast<std::int64_t>(contentId) << kPageBits;
}

// Page text with every control character a space: snippets print safely and carry their marks alone.
std::string Printable(std::string text)
{
    // The cast matters where char is signed: without it the bytes of non-ASCII UTF-8 characters
    // would be negative and be replaced too. Each replacement is byte for byte, so the length
    // stays the same.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f')
            c = ' ';
    return text;
}

// Creates the file before SQLite does, so that it starts with mode 0600. The folder's mode is set
// only when this call created it, leaving an existing folder as it is. Failures are not reported
// here; opening the database comes next.
void PrepareFile(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code error;
        if (std::filesystem::create_directories(folder, error))
            ::chmod(folder.c_str(), 0700);
    }
    // SQLite gives its journal files the database's mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

// Follows symbolic links and accepts regular files only, so a folder gives nothing. A time of 2 s
// and 5 ns becomes 2000000005.
std::optional<FileState> FileState::Of(const std::string& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileState{static_cast<std::int64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

TextIndex::TextIndex(std::string path) : m_path(std::move(path)), m_db(m_path)
{
    try {
        open();
    } catch (const sqlite::SqliteError& error) {
        // Extended result codes carry the primary one in their low byte: SQLITE_CORRUPT_INDEX,
        // 779, gives 11, which is SQLITE_CORRUPT. Other errors, such as a busy or unwritable file,
        // must not cost the user the index.
        const int primary = error.code() & 0xff;
        if (primary != SQLITE_NOTADB && primary != SQLITE_CORRUPT)
            throw;
        // The index only ever repeats what the contents hold: a damaged one is made again.
        m_db.close();
        Delete(m_path);
        // Tried once more only: an error from this second attempt reaches the caller.
        open();
    }
}

void TextIndex::open()
{
    PrepareFile(m_path);
    sqlite::SqliteConnection::OpenOptions options;
    options.busyTimeoutMs = 10'000;
    options.strictNames = true;
    // With WAL, searches go on while another process writes. NORMAL may lose the latest commits on
    // a power failure but does not damage the database, and lost documents are simply read again.
    options.setup = "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL";
    // The tokenizer has to be registered on the connection before createSchema(), because
    // page_text names it.
    TextTokenizer::Register(m_db.open(options));
    createSchema();
}

std::string TextIndex::PathForLibrary(const std::string& libraryId)
{
    std::string cache;
    // A relative or empty XDG_CACHE_HOME is ignored like an unset one, so the index never depends
    // on the working directory.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
        cache = xdg;
    else
        cache = QNUtil::homeDirectory() + "/.cache";
    return cache + "/vellum-desktop/text-index/" + libraryId + ".sqlite";
}

void TextIndex::Delete(const std::string& path)
{
    // The side files must go as well, or SQLite could apply an old journal to the new database.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        ::unlink((path + suffix).c_str());
}

void TextIndex::createSchema()
{
    sqlite::SqliteStatement version(m_db, "PRAGMA user_version");
    // A new database reports 0 and so gets its tables; a higher version than this one is rebuilt
    // just like a lower one.
    const std::int64_t found = version.step() ? version.int64At(0) : 0;
    // Ends the read before the transaction that drops and creates tables.
    version.reset();
    if (found == kSchemaVersion)
        return;
    m_db.exec("BEGIN IMMEDIATE");
    try {
        m_db.exec("DROP TABLE IF EXISTS page_text; DROP TABLE IF EXISTS documents;");
        // The version is set inside the transaction, so a failure halfway rolls it back too and
        // the next opening starts over.
        m_db.exec(std::string("CREATE VIRTUAL TABLE page_text USING fts5(text, tokenize = '") + TextTokenizer::kName +
                  "');"
                  "CREATE TABLE documents (content_id INTEGER PRIMARY KEY, contents_key TEXT NOT NULL,"
                  " file_size INTEGER NOT NULL, file_modified INTEGER NOT NULL, pages INTEGER NOT NULL,"
                  " text_pages INTEGER NOT NULL, text_bytes INTEGER NOT NULL, not_indexed_reason TEXT);"
                  "PRAGMA user_version = " +
                  std::to_string(kSchemaVersion));
        m_db.exec("COMMIT");
    } catch (...) {
        m_db.exec("ROLLBACK");
        throw;
    }
}

std::vector<IndexedDocument> TextIndex::documents()
{
    std::vector<IndexedDocument> found;
    sqlite::SqliteStatement rows(m_db, "SELECT content_id, contents_key, file_size, file_modified, pages, text_pages,"
                                       " text_bytes, not_indexed_reason FROM documents ORDER BY content_id");
    while (rows.step()) {
        IndexedDocument document;
        document.contentId = rows.int32("content_id");
        document.contentsKey = rows.text("contents_key").value_or("");
        document.file = {rows.int64("file_size"), rows.int64("file_modified")};
        document.pages = rows.int32("pages");
        document.textPages = rows.int32("text_pages");
        document.textBytes = rows.int64("text_bytes");
        // NULL stays an empty optional, which is what marks the content as indexed.
        document.notIndexedReason = rows.text("not_indexed_reason");
        found.push_back(std::move(document));
    }
    return found;
}

// Counts textPages and textBytes itself and ignores those in `document`; its `pages` is used only
// for a content that is not indexed.
void TextIndex::store(const IndexedDocument& document, const std::vector<std::string>& pages)
{
    m_db.exec("BEGIN IMMEDIATE");
    try {
        // Deleting first keeps pages of a longer earlier version from being found. For content 3
        // the range is 3145728 to 4194303, one short of content 4's first row.
        sqlite::SqliteStatement(m_db, "DELETE FROM page_text WHERE rowid BETWEEN ?1 AND ?2")
            .bind(1, FirstRow(document.contentId))
            .bind(2, FirstRow(document.contentId) + kMaxPages)
            .run();
        std::int32_t textPages = 0;
        std::int64_t textBytes = 0;
        if (!document.notIndexedReason) {
            sqlite::SqliteStatement insert(m_db, "INSERT INTO page_text (rowid, text) VALUES (?1, ?2)");
            const std::size_t kept = std::min(pages.size(), static_cast<std::size_t>(kMaxPages));
            for (std::size_t page = 0; page < kept; ++page) {
                // A blank page gets no row, but `page` still advances, so later pages keep their
                // true numbers.
                if (pages[page].find_first_not_of(" \t\r\n\f\v") == std::string::npos)
                    continue;
                insert.bind(1, FirstRow(document.contentId) + static_cast<std::int64_t>(page))
                    .bind(2, Printable(pages[page]))
                    .run();
                ++textPages;
                textBytes += static_cast<std::int64_t>(pages[page].size());
            }
        }
        sqlite::SqliteStatement(m_db, "INSERT OR REPLACE INTO documents (content_id, contents_key, file_size,"
                                      " file_modified, pages, text_pages, text_bytes, not_indexed_reason)"
                                      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
            .bind(1, document.contentId)
            .bind(2, document.contentsKey)
            .bind(3, document.file.size)
            .bind(4, document.file.modifiedNs)
            .bind(5, document.notIndexedReason ? document.pages : static_cast<std::int32_t>(pages.size()))
            .bind(6, textPages)
            .bind(7, textBytes)
            .bind(8, document.notIndexedReason)
            .run();
        m_db.exec("COMMIT");
    } catch (...) {
        m_db.exec("ROLLBACK");
        throw;
    }
}

// Removes text and record together; an unknown id matches no rows and is no error.
void TextIndex::remove(std::int32_t contentId)
{
    m_db.exec("BEGIN IMMEDIATE");
    try {
        sqlite::SqliteStatement(m_db, "DELETE FROM page_text WHERE rowid BETWEEN ?1 AND ?2")
            .bind(1, FirstRow(contentId))
            .bind(2, FirstRow(contentId) + kMaxPages)
            .run();
        sqlite::SqliteStatement(m_db, "DELETE FROM documents WHERE content_id = ?1").bind(1, contentId).run();
        m_db.exec("COMMIT");
    } catch (...) {
        m_db.exec("ROLLBACK");
        throw;
    }
}

std::vector<TextHit> TextIndex::search(std::string_view typed, std::size_t maxContents)
{
    std::vector<TextHit> hits;
    const std::optional<std::string> expression = TextQuery::Expression(typed);
    if (!expression || maxContents == 0)
        return hits;
    // FTS5 ranks better matches lower, so ascending order puts the best first. Asking for 10
    // contents fetches at most 80 rows.
    sqlite::SqliteStatement rows(m_db, "SELECT rowid, snippet(page_text, 0, char(2), char(3), '…', 16)"
                                       " FROM page_text WHERE page_text MATCH ?1 ORDER BY rank LIMIT ?2");
    rows.bind(1, *expression).bind(2, static_cast<std::int64_t>(maxContents * kRowsPerContent));
    std::map<std::int32_t, bool> seen;
    while (hits.size() < maxContents && rows.step()) {
        const std::int64_t row = rows.int64At(0);
        const auto contentId = static_cast<std::int32_t>(row >> kPageBits);
        // Rows come best first, so the first one of a content is its best page and later ones are
        // skipped.
        if (!seen.emplace(contentId, true).second)
            continue;
        TextHit hit;
        hit.contentId = contentId;
        hit.page = static_cast<std::int32_t>(row & kMaxPages) + 1;
        const std::string marked = rows.textAt(1);
        std::size_t start = 0;
        // Drops the marks and notes offsets in the cleaned text: "a \x02cat\x03 sat" becomes "a
        // cat sat" with the mark [2, 5).
        for (const char c : marked) {
            if (c == kMarkStart) {
                start = hit.snippet.size();
            } else if (c == kMarkEnd) {
                hit.marks.emplace_back(start, hit.snippet.size());
            } else {
                hit.snippet += c;
            }
        }
        hits.push_back(std::move(hit));
    }
    return hits;
}

IndexStatus TextIndex::status()
{
    IndexStatus status;
    for (IndexedDocument& document : documents()) {
        if (document.notIndexedReason) {
            ++status.notIndexed;
            status.skipped.push_back(std::move(document));
        } else {
            ++status.indexed;
            status.pages += document.textPages;
            status.textBytes += document.textBytes;
        }
    }
    // Recent writes may still be in the WAL, so it counts towards the size; a file that is missing
    // adds nothing.
    for (const char* suffix : {"", "-wal"}) {
        struct stat info { };
        if (::stat((m_path + suffix).c_str(), &info) == 0)
            status.fileBytes += info.st_size;
    }
    return status;
}

} // namespace VellumText
