// The synchronisation's swap killed at random moments always leaves a live database that
// opens, passes its integrity check and holds every swap that had finished.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "common/ChildProcess.h"
#include "tests/support/ScopedTempDir.h"

namespace {

std::string queryText(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW &&
        sqlite3_column_text(statement, 0))
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return value;
}

} // namespace

TEST(SwapCrashTest, KilledDuringSwapsLeavesASoundLiveDatabase)
{
    ScopedTempDir folder;
    const std::string live = folder.file("contents");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(live.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE merged(n INTEGER PRIMARY KEY, bytes BLOB)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const std::string helper = std::string(std::getenv("VELLUM_BINARY_DIR")) + "/tests/sync_swap_crash_helper";
    // The kill moments are random; the seed is printed, and VELLUM_TEST_SEED=<seed> repeats a run.
    const char* given = std::getenv("VELLUM_TEST_SEED");
    const unsigned seed = given && *given ? static_cast<unsigned>(std::stoul(given)) : std::random_device{}();
    std::cout << "seed " << seed << " (VELLUM_TEST_SEED=" << seed << " repeats this run)" << std::endl;
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(2, 40);
    long long rows = 0;
    for (int kill = 0; kill < 50; ++kill) {
        ChildProcess child({helper, folder.path()}, {});
        const std::string started = folder.file("started");
        for (int wait = 0; wait < 20000 && ::access(started.c_str(), F_OK) != 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        child.signal(SIGKILL);
        const int status = child.wait();
        ::unlink(started.c_str());
        ASSERT_TRUE(WIFSIGNALED(status)) << "the helper ended by itself: " << status << " (seed " << seed << ")";

        sqlite3* db = nullptr;
        // Opened as the application opens it: a copy cut off by the kill is rolled back here.
        ASSERT_EQ(sqlite3_open_v2(live.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << kill;
        EXPECT_EQ(queryText(db, "PRAGMA integrity_check"), "ok") << kill;
        const long long now = std::stoll("0" + queryText(db, "SELECT count(*) FROM merged"));
        sqlite3_close(db);
        // Each run was killed after at least one finished swap: that one is never lost.
        EXPECT_GT(now, rows) << "a finished swap was lost at kill " << kill << " (seed " << seed << ")";
        rows = now;
    }
}
