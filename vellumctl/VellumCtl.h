#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "VellumDB_labeltable.h"

// The command-line front end: the same library, registration and web-library calls as the
// desktop application, for people who script their library and for end-to-end tests.
//   vellumctl [--bundle DIR] init | account --user ID (access code on standard input) | add DATAFILE
//           | list [--label PATH] [--trash] | labels | info [ID] | sync [--download]
//           | download (ID | --all)
// Exit status 0 on success; a failure is reported on standard error and gives 1; a command line
// the command does not take (unknown option, missing value or operand) gives its usage and 2; a
// cancelled sync or download (Ctrl-C) gives 130.
class CommandArguments;

class VellumCtl final {
public:
    VellumCtl(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) {}
    int run(const std::vector<std::string>& args);
    static void printUsage(std::FILE* out);

private:
    int dispatch(const std::string& command, const std::vector<std::string>& args);
    void init();
    void account(const CommandArguments& arguments);
    void add(const CommandArguments& arguments);
    void list(const CommandArguments& arguments);
    void labels();
    void info(const CommandArguments& arguments);
    void libraryInfo();
    static std::vector<VellumDB_labeltable> readLabels();
    // Debug mode sends messages in clear text: commands that reach the server say so first.
    void warnInDebugMode();

    std::FILE* m_out;
    std::FILE* m_err;
};
