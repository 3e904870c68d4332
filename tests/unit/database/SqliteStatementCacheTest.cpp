/*
 * Runs a per-connection cache of compiled SQLite statements against a three-row table in the
 * fixture's library database. The first test takes and releases leases by hand; the others go
 * through DatabaseStatement, which uses the same cache and gives its statement back when it leaves
 * scope. Between them they cover reuse, two users of one text at once, read locks, schema changes,
 * closing early and the size limit.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "tests/unit/database/DatabaseFixture.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseStatement.h"
#include "sqlite/SqliteStatementCache.h"

namespace {

using sqlite::SqliteStatementCache;
using VellumDBDetail::DatabaseConnection;
using VellumDBDetail::DatabaseStatement;

class SqliteStatementCacheTest : public DatabaseFixture {
protected:
    void SetUp() override
    {
        execSql(libraryPath(), "CREATE TABLE t(a INTEGER); INSERT INTO t VALUES(1),(2),(3);");
        m_connection.Open();
    }
    DatabaseStatement prepare(const std::string& sql) { return DatabaseStatement(m_connection.statements(), sql); }

    DatabaseConnection m_connection{libraryPath()};
};

TEST_F(SqliteStatementCacheTest, AStatementIsCompiledOncePerConnectionAndComesBackClean)
{
    const auto& cache = m_connection.statements();
    const SqliteStatementCache::Lease first = cache->acquire("SELECT a FROM t WHERE a >= ?");
    ASSERT_TRUE(first.kept);
    // With 3 bound, only the row holding 3 matches, so the statement goes back to the cache in
    // mid-read and with a live binding.
    sqlite3_bind_int(first.statement, 1, 3);
    ASSERT_EQ(sqlite3_step(first.statement), SQLITE_ROW);
    cache->release(first.statement);
    const SqliteStatementCache::Lease again = cache->acquire("SELECT a FROM t WHERE a >= ?");
    EXPECT_EQ(again.statement, first.statement);
    EXPECT_FALSE(sqlite3_stmt_busy(again.statement)) << "reset";
    EXPECT_EQ(sqlite3_bind_parameter_count(again.statement), 1);
    // Bindings were cleared: NULL matches no row.
    EXPECT_EQ(sqlite3_step(again.statement), SQLITE_DONE);
    cache->release(again.statement);
}

TEST_F(SqliteStatementCacheTest, TheSameTextTwiceAtOnceGetsTwoStatements)
{
    DatabaseStatement outer = prepare("SELECT a FROM t ORDER BY a");
    int pairs = 0;
    // Both loops run the same text at once, so a shared statement would lose its place to the
    // inner loop. Three outer rows times three inner rows give 9.
    while (outer.step()) {
        DatabaseStatement inner = prepare("SELECT a FROM t ORDER BY a");
        while (inner.step())
            ++pairs;
    }
    EXPECT_FALSE(outer.failed());
    EXPECT_EQ(pairs, 9);
}

TEST_F(SqliteStatementCacheTest, ARowsListStartedAndLeftReleasesItsReadLock)
{
    {
        // The block ends after one of three rows, so leaving scope has to end the read.
        DatabaseStatement query = prepare("SELECT a FROM t");
        ASSERT_TRUE(query.step());
    }
    // A read left open would keep the writer below waiting.
    DatabaseConnection other(libraryPath());
    sqlite3* db = other.Open();
    // Waits about 50 ms at most, so a leftover lock shows up as a failed exec instead of a hang.
    sqlite3_busy_timeout(db, 50);
    EXPECT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE; INSERT INTO t VALUES(4); COMMIT", nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
}

TEST_F(SqliteStatementCacheTest, AKeptSelectOfAllColumnsSeesAColumnAddedLater)
{
    {
        DatabaseStatement query = prepare("SELECT * FROM t");
        ASSERT_TRUE(query.step());
        EXPECT_FALSE(query.hasColumn("b"));
    }
    ASSERT_TRUE(prepare("ALTER TABLE t ADD COLUMN b TEXT DEFAULT 'x'").execute());
    // The text is the same as before the ALTER, so a kept statement must pick up the new column.
    DatabaseStatement query = prepare("SELECT * FROM t");
    ASSERT_TRUE(query.step());
    EXPECT_EQ(query.text("b"), "x");
    EXPECT_EQ(query.int32("a"), 1);
}

TEST_F(SqliteStatementCacheTest, ClosingWhileAStatementIsOutFinalizesItOnReturn)
{
    // Locals are destroyed before the fixture's members, so this statement outlives Close() but
    // not m_connection.
    DatabaseStatement query = prepare("SELECT a FROM t");
    ASSERT_TRUE(query.step());
    m_connection.Close();
    EXPECT_EQ(m_connection.statements(), nullptr);
    // The connection's close waits for the statement, which goes when it comes back (the
    // sanitizers see a connection or statement left behind).
}

TEST_F(SqliteStatementCacheTest, KeepsAtMostItsCapacityAndStillRunsTheRest)
{
    for (std::size_t i = 0; i < SqliteStatementCache::kCapacity * 2; ++i) {
        // The number makes each text different, so twice the capacity is offered. The row with a =
        // 1 yields i + 1, for example 8 for i = 7.
        DatabaseStatement query = prepare("SELECT a + " + std::to_string(i) + " AS v FROM t WHERE a = 1");
        ASSERT_TRUE(query.step());
        EXPECT_EQ(query.int64("v"), static_cast<std::int64_t>(i + 1));
    }
    EXPECT_EQ(m_connection.statements()->size(), SqliteStatementCache::kCapacity);
    // Text that fails to compile is not kept and reports its reason.
    DatabaseStatement broken = prepare("SELECT nothing FROM t");
    EXPECT_FALSE(broken.ok());
    EXPECT_EQ(m_connection.statements()->size(), SqliteStatementCache::kCapacity);
}

} // namespace
