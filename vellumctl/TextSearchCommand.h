#pragma once
#include <cstdio>

class CommandArguments;

// "vellumctl search --text WORDS... [--json]": the contents whose text holds every word (words
// in double quotes together, as a phrase), best first, each with its best page and a snippet of
// it, from the index "vellumctl index" keeps. Case and accents do not matter.
class TextSearchCommand final {
public:
    explicit TextSearchCommand(std::FILE* out) : m_out(out) { }
    void run(const CommandArguments& arguments);

    // At most this many contents are listed.
    static constexpr std::size_t kMaxContents = 100;

private:
    std::FILE* m_out;
};
