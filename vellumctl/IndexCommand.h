#pragma once
#include <cstdio>

class CommandArguments;

// "vellumctl index [--status] [--rebuild] [--json]": brings the library's full-text index in
// step with its contents (new and changed contents read, removed ones forgotten), showing its
// progress on a terminal; Ctrl-C stops it, and the next run goes on from there. --rebuild starts
// from an empty index; --status only tells what the index holds and which contents it could not
// index, and why.
class IndexCommand final {
public:
    IndexCommand(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) { }
    // Returns the exit status: 0, or 1 when interrupted.
    int run(const CommandArguments& arguments);

private:
    void status(const char* indexPath, bool json);

    std::FILE* m_out;
    std::FILE* m_err;
};
