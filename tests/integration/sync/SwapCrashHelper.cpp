// Swaps working copies into a live database without end, as a synchronisation does at its end,
// until it is killed: SwapCrashTest kills it at random moments.
#include <cstdio>
#include <sqlite3.h>
#include <string>

#include "sync/LiveDatabaseSwap.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sync_swap_crash_helper FOLDER\n");
        return 2;
    }
    const std::string live = std::string(argv[1]) + "/contents";
    const std::string work = std::string(argv[1]) + "/c_work";
    for (bool first = true;; first = false) {
        LiveDatabaseSwap swap(live);
        swap.TakeWorkingCopy(work);
        sqlite3* db = nullptr;
        sqlite3_open(work.c_str(), &db);
        sqlite3_exec(db, "INSERT INTO merged(bytes) VALUES(randomblob(20000))", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        swap.ReplaceIfUnchanged(work);
        // Tells the test that a swap has finished and the next ones are under way.
        if (first)
            std::fclose(std::fopen((std::string(argv[1]) + "/started").c_str(), "w"));
    }
}
