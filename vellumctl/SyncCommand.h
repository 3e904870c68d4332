#pragma once
#include <cstdio>
#include <string>
#include <vector>

// "vellumctl sync [--download]": one synchronisation run in the upload direction, or in the
// download direction with thumbnails, with progress on a terminal; Ctrl-C cancels cleanly (the
// live library stays as it was). Returns the exit status: 0 done, 1 failed, 130 cancelled.
class SyncCommand final {
public:
    SyncCommand(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) { }
    int run(bool download);

private:
    std::FILE* m_out;
    std::FILE* m_err;
};
