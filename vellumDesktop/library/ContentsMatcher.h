#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace VellumLibrary {

// The search of the library: a content matches when every word of the search text occurs in its
// title, author, distributor or keywords, compared after FoldForMatching (so case, accents and
// full-width or half-width forms do not matter). Words are separated by white space, the
// ideographic space included.
//
// Fold each content once with MatchKey and keep the key; Matches is then a plain substring test
// per word, cheap enough to run over every content on each keystroke.
// Immutable after construction: safe to share between threads.
class ContentsMatcher final {
public:
    explicit ContentsMatcher(std::string_view searchText);

    // Never part of a word, so a word cannot match across two fields of a match key.
    static constexpr char kFieldSeparator = '\n';

    // The folded text that Matches searches: the folded fields, each after the first preceded by
    // kFieldSeparator, so no word spans two.
    static std::string MatchKey(std::string_view title, std::string_view author, std::string_view distributor,
                                std::string_view keywords);

    // True when the search text has no words: every content matches.
    bool IsEmpty() const { return m_words.empty(); }

    // Whether every word of the search text occurs in `matchKey` (a result of MatchKey).
    bool Matches(std::string_view matchKey) const;

    const std::vector<std::string>& Words() const { return m_words; }

private:
    std::vector<std::string> m_words;
};

} // namespace VellumLibrary
