#include "fulltext/TextQuery.h"

#include <vector>

#include "fulltext/TextTokenizer.h"

namespace VellumText {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The parts of the typed text: quoted phrases whole, the rest word by word.
std::vector<std::string_view> Parts(std::string_view typed)
{
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < typed.size()) {
        if (IsBlank(typed[i])) {
            ++i;
            continue;
        }
        if (typed[i] == '"') {
            const std::size_t close = typed.find('"', i + 1);
            const std::size_t end = close == std::string_view::npos ? typed.size() : close;
            parts.push_back(typed.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        std::size_t end = i;
        while (end < typed.size() && !IsBlank(typed[end]) && typed[end] != '"')
            ++end;
        parts.push_back(typed.substr(i, end - i));
        i = end;
    }
    return parts;
}

// The words of one part, joined by spaces: FTS5 reads several tokens in one string as a phrase.
std::string Words(std::string_view part)
{
    std::string words;
    TextTokenizer::ForEach(part, true, [&](const TextTokenizer::Token& token) {
        if (!words.empty())
            words += ' ';
        words += token.folded;
        return true;
    });
    return words;
}

} // namespace

std::optional<std::string> TextQuery::Expression(std::string_view typed)
{
    std::string expression;
    for (const std::string_view part : Parts(typed)) {
        const std::string words = Words(part);
        if (words.empty())
            continue;
        if (!expression.empty())
            expression += " AND ";
        expression += '"';
        for (const char c : words)
            expression += c == '"' ? std::string("\"\"") : std::string(1, c);
        expression += '"';
        // One character of a script without spaces stands inside pairs: look for the pairs it begins.
        if (TextTokenizer::IsSingleIdeographic(words))
            expression += '*';
    }
    if (expression.empty())
        return std::nullopt;
    return expression;
}

} // namespace VellumText
