/*
 * Cuts text into folded tokens with byte offsets and offers the same cutting to SQLite's FTS5 as a
 * tokenizer. ForEach decodes the text with NextChar and gathers neighbouring characters of one
 * kind into a run; a word run becomes one token, an ideographic run goes through EmitPairs.
 * Tokenize, which Register hands to FTS5, wraps the same ForEach, so indexing and searching cut
 * text alike. Nothing is carried over from one text to the next.
 */
#include "fulltext/TextTokenizer.h"

#include <sqlite3.h>
#include <utf8proc.h>

#include <string>
#include <vector>

#include "library/TextFolding.h"
#include "sqlite/SqliteError.h"

namespace VellumText {

namespace {

// Separators end a run and yield no token. A change between the other two kinds also ends it, so
// "PDF日本" splits into the runs "PDF" and "日本".
enum class CharKind { Separator, Word, Ideographic };

// A word longer than this is no word a reader searches for (a run of digits, a base64 blob):
// it is left out rather than bloating the index.
constexpr std::size_t kLongestWord = 200;

// Whole blocks are tested, so the middle dot U+30FB inside the katakana block joins a run, while
// the comma U+3001 lies outside and separates.
bool IsIdeographic(utf8proc_int32_t c)
{
    return (c >= 0x3040 && c <= 0x30FF) // hiragana, katakana
           || (c >= 0x31F0 && c <= 0x31FF) // katakana phonetic extensions
           || (c >= 0x3400 && c <= 0x4DBF) // CJK extension A
           || (c >= 0x4E00 && c <= 0x9FFF) // CJK unified ideographs
           || (c >= 0xF900 && c <= 0xFAFF) // compatibility ideographs
           || (c >= 0xFF66 && c <= 0xFF9F) // half-width katakana
           || (c >= 0xAC00 && c <= 0xD7AF) // hangul syllables
           || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) // hangul jamo
           || (c >= 0x20000 && c <= 0x3FFFF); // CJK extensions B and later
}

CharKind KindOf(utf8proc_int32_t c)
{
    if (c < 0x80) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        return word ? CharKind::Word : CharKind::Separator;
    }
    // Must come before the categories: utf8proc counts these characters as letters (LO), and a
    // whole sentence would become one word.
    if (IsIdeographic(c))
        return CharKind::Ideographic;
    switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
        return CharKind::Word;
    default:
        return CharKind::Separator;
    }
}

// Folds one word; plain ASCII (most of a Latin text) without utf8proc.
void Fold(std::string_view text, std::string& out)
{
    bool ascii = true;
    for (const char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii) {
        out = VellumLibrary::FoldForMatching(text);
        return;
    }
    out.assign(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

struct Char {
    std::size_t start;
    std::size_t end;
    CharKind kind;
};

// The next character at `offset`; a byte that is no UTF-8 is a separator of one byte.
Char NextChar(std::string_view text, std::size_t offset)
{
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    if (bytes[offset] < 0x80)
        return {offset, offset + 1, KindOf(bytes[offset])};
    utf8proc_int32_t codepoint = 0;
    const utf8proc_ssize_t length =
        utf8proc_iterate(bytes + offset, static_cast<utf8proc_ssize_t>(text.size() - offset), &codepoint);
    if (length <= 0)
        return {offset, offset + 1, CharKind::Separator};
    return {offset, offset + static_cast<std::size_t>(length), KindOf(codepoint)};
}

// Emits the pairs of one run of ideographic characters; false when `take` asked to stop.
bool EmitPairs(std::string_view text, const std::vector<Char>& run, bool forQuery,
               const std::function<bool(const TextTokenizer::Token&)>& take, std::string& folded)
{
    // A run of one has no pair, so its character takes a position of its own, in a document and in
    // a query.
    if (run.size() == 1) {
        Fold(text.substr(run[0].start, run[0].end - run[0].start), folded);
        return take({folded, run[0].start, run[0].end, false});
    }
    // In a document "日本語" gives "日本" (bytes 0 to 6), "本語" (3 to 9) and then "語" (6 to 9) at the
    // position of "本語".
    for (std::size_t i = 0; i + 1 < run.size(); ++i) {
        Fold(text.substr(run[i].start, run[i + 1].end - run[i].start), folded);
        if (!take({folded, run[i].start, run[i + 1].end, false}))
            return false;
    }
    // FTS5 takes a query token at the same position as an alternative to the one before, so the
    // lone character would loosen the phrase.
    if (forQuery)
        return true;
    const Char& last = run.back();
    Fold(text.substr(last.start, last.end - last.start), folded);
    return take({folded, last.start, last.end, true});
}

int Create(void*, const char**, int, Fts5Tokenizer** out)
{
    // No state: the tokenizer is one set of functions.
    static int instance = 0;
    *out = reinterpret_cast<Fts5Tokenizer*>(&instance);
    return SQLITE_OK;
}

void Delete(Fts5Tokenizer*)
{ }

int Tokenize(Fts5Tokenizer*, void* context, int flags, const char* text, int length,
             int (*emit)(void*, int, const char*, int, int, int))
{
    // Keeps what emit last returned: an error makes the lambda return false, ForEach stops, and
    // FTS5 gets that code back.
    int status = SQLITE_OK;
    const bool forQuery = (flags & FTS5_TOKENIZE_QUERY) != 0;
    try {
        TextTokenizer::ForEach(std::string_view(text, static_cast<std::size_t>(length)), forQuery,
                               [&](const TextTokenizer::Token& token) {
                                   status = emit(context, token.samePlace ? FTS5_TOKEN_COLOCATED : 0,
                                                 token.folded.data(), static_cast<int>(token.folded.size()),
                                                 static_cast<int>(token.start), static_cast<int>(token.end));
                                   return status == SQLITE_OK;
                               });
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
    return status;
}

} // namespace

// The view in a token points into `folded`, which the next token overwrites: `take` must copy what
// it wants to keep.
void TextTokenizer::ForEach(std::string_view text, bool forQuery, const std::function<bool(const Token&)>& take)
{
    std::string folded;
    std::vector<Char> run;
    std::size_t offset = 0;
    while (offset < text.size()) {
        Char c = NextChar(text, offset);
        if (c.kind == CharKind::Separator) {
            offset = c.end;
            continue;
        }
        const CharKind kind = c.kind;
        run.clear();
        while (c.kind == kind) {
            run.push_back(c);
            if (c.end >= text.size())
                break;
            c = NextChar(text, c.end);
        }
        // The character that ended the run is decoded again by the outer loop, which starts the
        // next run with it or skips it.
        offset = run.back().end;
        if (kind == CharKind::Ideographic) {
            if (!EmitPairs(text, run, forQuery, take, folded))
                return;
            continue;
        }
        const std::size_t start = run.front().start;
        // Counts bytes of the original text, before folding: a word of 200 is kept, one of 201
        // dropped, so 100 two-byte letters just fit.
        if (offset - start > kLongestWord)
            continue;
        Fold(text.substr(start, offset - start), folded);
        if (!folded.empty() && !take({folded, start, offset, false}))
            return;
    }
}

bool TextTokenizer::IsSingleIdeographic(std::string_view text)
{
    if (text.empty())
        return false;
    // True for "語", false for "語学". The query then searches for "語"*, which finds the lone token
    // as well as pairs such as "語学".
    const Char c = NextChar(text, 0);
    return c.kind == CharKind::Ideographic && c.end == text.size();
}

void TextTokenizer::Register(sqlite3* db)
{
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    // FTS5 hands out its API through this call: it writes the address into `api` by way of the
    // bound pointer, whose type name must be exactly this one. Without FTS5 the statement does not
    // compile and `api` stays null.
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    if (!api)
        throw sqlite::SqliteError(SQLITE_ERROR, "no such module: fts5", "opening the text index");
    static fts5_tokenizer functions = {Create, Delete, Tokenize};
    const int status = api->xCreateTokenizer(api, kName, nullptr, &functions, nullptr);
    if (status != SQLITE_OK)
        throw sqlite::SqliteError(status, sqlite3_errmsg(db), "registering the text index's tokenizer");
}

} // namespace VellumText
