#pragma once
#include <cstdio>
#include <string>

class CommandArguments;

// label add PATH | label rename PATH NEWNAME | label remove PATH: the window's label commands,
// through the same library code. Removing a label marks it and those below it deleted and moves
// their contents to the trash box, as the window does after its question. The changes reach the
// web library at once, or with the next synchronisation when it cannot be reached.
class LabelCommand final {
public:
    explicit LabelCommand(std::FILE* out) : m_out(out) { }
    void run(const CommandArguments& arguments);

private:
    void add(const std::string& path, bool json);
    void rename(const std::string& path, const std::string& newName, bool json);
    void remove(const std::string& path, bool json);

    std::FILE* m_out;
};
