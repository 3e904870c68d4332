#pragma once
#include <cstdio>
#include <string>

// The verstamp command line: records an installed library application in the version-info
// registry without starting it.
class VerstampCommand final {
public:
    static constexpr const char* kVersion = "1.0.0";

    // Runs the command line and returns the exit status (0 success or help, 1 error).
    static int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
    static void printHelp(std::FILE* out);

private:
    // Raises a QNException on any failure.
    static void add(const std::string& app, const std::string& libraryId, const std::string& file, std::FILE* out);
};
