#pragma once
#include <cstdio>
#include <optional>
#include <string>

class CommandArguments;

// "vellumctl list" and "vellumctl search": the contents a label shows (all contents by default,
// the trash box with --trash), those matching every word of a search text for search, newest
// download first or sorted by --sort FIELD [--reverse] (texts A to Z, dates newest first, as a
// first click on the window's heading sorts them); one line each, or one JSON array with
// --json. The label rule, the search and the sort are the library core's, as in the window.
class ListCommand final {
public:
    ListCommand(std::FILE* out) : m_out(out) { }
    // `searchText`: nothing for list. Raises UsageError for a bad --sort or --label with
    // --trash, QNException for a label that does not exist.
    void run(const CommandArguments& arguments, const std::optional<std::string>& searchText);

private:
    std::FILE* m_out;
};
