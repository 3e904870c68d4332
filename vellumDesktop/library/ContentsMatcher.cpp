/*
 * Turns a search text into distinct folded words and tests contents against them by substring.
 * Both sides must be folded the same way: the constructor folds the search text and MatchKey the
 * fields, while Matches compares the bytes as they are. The field separator is one of the
 * characters the constructor splits on, which is why no word can contain it.
 */
#include "library/ContentsMatcher.h"

#include <algorithm>

#include "library/TextFolding.h"

namespace VellumLibrary {

namespace {

// Folding maps every Unicode space (the ideographic and no-break spaces included) to U+0020, so
// splitting the folded text on ASCII white space finds the words.
constexpr std::string_view kWhiteSpace = " \t\n\r\f\v";

} // namespace

ContentsMatcher::ContentsMatcher(std::string_view searchText)
{
    const std::string folded = FoldForMatching(searchText);
    // The view points into `folded`, which has to stay alive and unchanged while the words are cut
    // out.
    const std::string_view text(folded);
    std::size_t start = text.find_first_not_of(kWhiteSpace);
    while (start != std::string_view::npos) {
        const std::size_t end = text.find_first_of(kWhiteSpace, start);
        std::string word(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        // A repeated word would only repeat the same test: " red  fox red" leaves "red" and "fox".
        if (std::find(m_words.begin(), m_words.end(), word) == m_words.end())
            m_words.push_back(std::move(word));
        start = end == std::string_view::npos ? end : text.find_first_not_of(kWhiteSpace, end);
    }
}

std::string ContentsMatcher::MatchKey(std::string_view title, std::string_view author, std::string_view distributor,
                                      std::string_view keywords)
{
    std::string key = FoldForMatching(title);
    for (const std::string_view field : {author, distributor, keywords}) {
        key += kFieldSeparator;
        key += FoldForMatching(field);
    }
    return key;
}

bool ContentsMatcher::Matches(std::string_view matchKey) const
{
    // Words may occur in any order and inside longer ones, so "art" is found in "party".
    return std::all_of(m_words.begin(), m_words.end(),
                       [matchKey](const std::string& word) { return matchKey.find(word) != std::string_view::npos; });
}

} // namespace VellumLibrary
