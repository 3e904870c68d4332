#pragma once
#include <cstddef>
#include <functional>
#include <string_view>

struct sqlite3;

namespace VellumText {

// Splits page text into the words the index keeps and a search looks for. Letters, digits and
// marks make words, folded as the library search folds titles (case, accents, full-width forms).
// Chinese, Japanese and Korean script carries no spaces between words, so a run of it becomes
// overlapping pairs of characters ("日本語" -> "日本", "本語"): a two-character word, common in
// Japanese, is one pair, and a longer one a phrase of pairs. In a document the run's last
// character is also kept alone, at the place of the last pair, so that a search for a single
// character (a prefix search) finds every place it stands. Safe on any thread.
class TextTokenizer final {
public:
    struct Token {
        std::string_view folded;
        std::size_t start = 0; // byte offsets of the original text it stands for
        std::size_t end = 0;
        bool samePlace = false; // at the position of the token before
    };
    // Calls `take` with each token of `text` in order until it returns false. `forQuery` leaves
    // out the single characters kept beside the pairs.
    static void ForEach(std::string_view text, bool forQuery, const std::function<bool(const Token&)>& take);
    // Whether `text` is exactly one character of those scripts (searched as a prefix of pairs).
    static bool IsSingleIdeographic(std::string_view text);

    // Registers the tokenizer under kName on the connection; tables made with
    // "tokenize='<kName>'" need it on every connection that reads or writes them. Raises
    // SqliteError when the SQLite at hand has no FTS5.
    static void Register(sqlite3* db);
    static constexpr const char* kName = "vellum_words";
    // Raised when the tokenizing changes, so that an index made by another version is built again.
    static constexpr int kVersion = 1;
};

} // namespace VellumText
