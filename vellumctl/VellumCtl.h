#pragma once
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

// The command-line front end: the same library, registration and web-library calls as the
// desktop application, for people who script their library and for end-to-end tests.
//   vellumctl [--bundle DIR] init | account --user ID (access code on standard input) | add DATAFILE
//           | list [--label PATH | --trash] [--sort FIELD] [--reverse] [--json]
//           | search TEXT... [same options as list] | labels [--json] | info [ID] [--json]
//           | sync [--download]
//           | download (ID | --all)
//           | move ID... --label PATH | trash ID... | restore ID... | export ID... --to DIR | open ID
//           | label (add PATH | rename PATH NEWNAME | remove PATH)   (each with --json)
// Errors are one sentence on standard error (with details under --verbose).
// Exit status 0 on success; a failure is reported on standard error and gives 1; a command line
// the command does not take (unknown option, missing value or operand) gives its usage and 2, a
// label path that names no label a plain message and 2; a cancelled sync or download (Ctrl-C)
// gives 130.
class CommandArguments;

class VellumCtl final {
public:
    VellumCtl(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) { }
    int run(const std::vector<std::string>& args);
    static void printUsage(std::FILE* out);

private:
    int dispatch(const std::string& command, const std::vector<std::string>& args);
    // Raises when the library does not exist yet: only init creates one.
    static void requireLibrary();
    void init();
    void account(const CommandArguments& arguments);
    void add(const CommandArguments& arguments);
    void labels(const CommandArguments& arguments);
    void info(const CommandArguments& arguments);
    void libraryInfo(bool json);
    static std::string searchTextOf(const CommandArguments& arguments);
    // One sentence on standard error; the details too under --verbose.
    void reportError(const std::exception_ptr& error);
    // Debug mode sends messages in clear text: commands that reach the server say so first.
    void warnInDebugMode();

    std::FILE* m_out;
    std::FILE* m_err;
    bool m_verbose = false;
};
