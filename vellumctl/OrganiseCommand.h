#pragma once
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

class CommandArguments;

// The commands that file, trash, restore, export and open contents, as the window's Contents
// menu does them and through the same library code: the same rows change and the same messages
// go to the web library (or wait in the offline queue when it cannot be reached). Each holds the
// library's run lock while it changes the library, so a synchronisation never runs over it.
// Content IDs are checked before anything changes.
class OrganiseCommand final {
public:
    OrganiseCommand(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) { }

    // move ID... --label PATH
    void move(const CommandArguments& arguments);
    // trash ID...
    void trash(const CommandArguments& arguments);
    // restore ID...: each back under its label, or Unlabeled
    void restore(const CommandArguments& arguments);
    // export ID... --to DIR; 1 when some content could not be exported, else 0
    int exportTo(const CommandArguments& arguments);
    // open ID: the desktop's default application (xdg-open)
    void open(const CommandArguments& arguments);

private:
    void report(const CommandArguments& arguments, const std::string& verb, const std::vector<std::int32_t>& ids,
                const std::string& where, const std::string& webLibrary);

    std::FILE* m_out;
    std::FILE* m_err;
};
