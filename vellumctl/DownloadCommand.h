#pragma once
#include <cstdio>
#include <string>
#include <vector>

// "vellumctl download (ID | --all)": fetches content files the library knows but does not hold
// (from the store's address, else from cloud storage), three at a time, with progress on a
// terminal; Ctrl-C cancels cleanly and leaves no partial file. Contents already present, deleted
// or of an unsupported type are skipped. Returns 0 when all arrived, 1 when one failed, 130 when
// cancelled.
class DownloadCommand final {
public:
    DownloadCommand(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) { }
    // `target` is a content id or "--all".
    int run(const std::string& target);

private:
    std::FILE* m_out;
    std::FILE* m_err;
};
