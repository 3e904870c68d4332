// The swap of a working copy into the live database: done only when nobody wrote to the live
// database since the snapshot, and seen by connections opened afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <sqlite3.h>

#include "sync/LiveDatabaseSwap.h"
#include "common/QNException.h"
#include "tests/support/ScopedTempDir.h"

namespace {

void exec(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::string names(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::string text;
    sqlite3_prepare_v2(db, "SELECT name FROM t ORDER BY name", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        text += std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + ";";
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return text;
}

class LiveDatabaseSwapTest : public ::testing::Test {
protected:
    void SetUp() override { exec(live, "CREATE TABLE t(name TEXT); INSERT INTO t VALUES('live')"); }
    ScopedTempDir dir;
    std::string live = dir.file("contents");
    std::string work = dir.file("c_work");
};

} // namespace

TEST_F(LiveDatabaseSwapTest, ReplacesAnUnchangedLiveDatabase)
{
    LiveDatabaseSwap swap(live);
    swap.TakeWorkingCopy(work);
    EXPECT_EQ(names(work), "live;");
    exec(work, "INSERT INTO t VALUES('merged')");
    EXPECT_EQ(names(live), "live;") << "reading the live database is no edit";
    ASSERT_TRUE(swap.ReplaceIfUnchanged(work));
    EXPECT_EQ(names(live), "live;merged;");
    EXPECT_FALSE(std::filesystem::exists(work));
}

TEST_F(LiveDatabaseSwapTest, KeepsALiveDatabaseEditedSinceTheSnapshot)
{
    LiveDatabaseSwap swap(live);
    swap.TakeWorkingCopy(work);
    exec(work, "INSERT INTO t VALUES('merged')");
    exec(live, "INSERT INTO t VALUES('edited')");
    EXPECT_FALSE(swap.ReplaceIfUnchanged(work));
    EXPECT_EQ(names(live), "edited;live;");
    // A fresh snapshot takes the edit along.
    swap.TakeWorkingCopy(work);
    exec(work, "INSERT INTO t VALUES('merged')");
    ASSERT_TRUE(swap.ReplaceIfUnchanged(work));
    EXPECT_EQ(names(live), "edited;live;merged;");
}

// A window keeps its connection across a synchronisation: a statement begun before the swap
// and one run after it both work on the database as it is then.
TEST_F(LiveDatabaseSwapTest, ConnectionOpenedBeforeTheSwapKeepsWorkingAfterIt)
{
    sqlite3* window = nullptr;
    ASSERT_EQ(sqlite3_open(live.c_str(), &window), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(window, "INSERT INTO t VALUES('before')", nullptr, nullptr, nullptr), SQLITE_OK);

    LiveDatabaseSwap swap(live);
    swap.TakeWorkingCopy(work);
    exec(work, "INSERT INTO t VALUES('merged')");
    ASSERT_TRUE(swap.ReplaceIfUnchanged(work));

    EXPECT_EQ(sqlite3_exec(window, "INSERT INTO t VALUES('after')", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(window);
    sqlite3_close(window);
    EXPECT_EQ(names(live), "after;before;live;merged;");
}

TEST_F(LiveDatabaseSwapTest, MissingLiveDatabaseIsAnErrorNotANewLibrary)
{
    LiveDatabaseSwap swap(dir.file("absent"));
    EXPECT_THROW(swap.TakeWorkingCopy(work), QNException);
    EXPECT_FALSE(std::filesystem::exists(dir.file("absent")));
}
