#include "update/AppVersion.h"

#include <cctype>
#include <vector>

namespace {

struct Token {
    bool number = false;
    std::string_view text; // a digit run without its leading zeros, or a run of other characters
};

std::vector<Token> tokenize(std::string_view version)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < version.size()) {
        const bool digit = std::isdigit(static_cast<unsigned char>(version[i])) != 0;
        std::size_t j = i;
        while (j < version.size() && (std::isdigit(static_cast<unsigned char>(version[j])) != 0) == digit)
            ++j;
        std::string_view run = version.substr(i, j - i);
        if (digit) {
            const std::size_t first = run.find_first_not_of('0');
            run = first == std::string_view::npos ? std::string_view() : run.substr(first);
        }
        tokens.push_back({digit, run});
        i = j;
    }
    return tokens;
}

int compareTokens(const Token& a, const Token& b)
{
    if (a.number && b.number) {
        // Without leading zeros the longer digit run is the larger number; this never overflows.
        if (a.text.size() != b.text.size())
            return a.text.size() < b.text.size() ? -1 : 1;
        return a.text.compare(b.text);
    }
    if (a.number != b.number)
        return a.number ? 1 : -1; // a number outranks text in the same place
    return a.text.compare(b.text);
}

// Whether what is left adds nothing: zeros and separators only.
bool onlyZeros(const std::vector<Token>& tokens, std::size_t from)
{
    for (std::size_t i = from; i < tokens.size(); ++i) {
        if (tokens[i].number ? !tokens[i].text.empty() : tokens[i].text != ".")
            return false;
    }
    return true;
}

} // namespace

int AppVersion::Compare(std::string_view a, std::string_view b)
{
    const auto left = tokenize(a);
    const auto right = tokenize(b);
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < common; ++i) {
        const int order = compareTokens(left[i], right[i]);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    if (left.size() == right.size())
        return 0;
    if (left.size() > right.size())
        return onlyZeros(left, common) ? 0 : 1;
    return onlyZeros(right, common) ? 0 : -1;
}
