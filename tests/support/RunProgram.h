#pragma once
#include <string>
#include <vector>

// Runs a program (no shell) with standard input from /dev/null and collects what it printed.
struct ProgramResult {
    int exitCode = -1; // -1 when it did not exit normally or could not start
    int signal = 0; // the signal that ended it, if one did
    std::string out;
    std::string err;
};

ProgramResult RunProgram(const std::vector<std::string>& argv);

// The path of a program built into the build tree's application folder.
std::string BuiltProgram(const std::string& name);
