/*
 * Exercises the SQLite wrapper on a real database file in a temporary directory. Each test starts
 * from a new table t with one full row and one whose name and size are NULL. Statements are
 * prepared on the shared connection, given values with bind(), and then either run() or stepped
 * row by row. Failures are judged by the SqliteError they throw, and by whether the connection is
 * still usable or closed afterwards.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <string>

#include "sqlite/SqliteConnection.h"
#include "sqlite/SqliteError.h"
#include "sqlite/SqliteStatement.h"
#include "tests/support/ScopedTempDir.h"

namespace {

using sqlite::SqliteConnection;
using sqlite::SqliteError;
using sqlite::SqliteStatement;

class SqliteWrapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db.open({});
        m_db.exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, size INTEGER)");
        m_db.exec("INSERT INTO t VALUES(1, 'one', 10), (2, NULL, NULL)");
    }

    ScopedTempDir m_dir;
    // Declared after m_dir because its initialiser takes the path from it; in reverse order of
    // destruction, the connection also goes before the directory.
    SqliteConnection m_db{m_dir.file("test.sqlite3")};
};

TEST_F(SqliteWrapperTest, EveryFailureCarriesSQLiteCodeAndMessage)
{
    struct Case {
        const char* name;
        std::function<void(SqliteConnection&)> run;
        int code;
        std::string what; // what the message starts with
        std::string sqliteMessage; // what SQLite's own message holds
    };
    const Case cases[] = {
        {"a column the table lacks", [](SqliteConnection& db) { SqliteStatement(db, "SELECT missing FROM t"); },
         SQLITE_ERROR, "database prepare: ", "no such column: missing"},
        {"a duplicate key", [](SqliteConnection& db) { SqliteStatement(db, "INSERT INTO t(id) VALUES(1)").run(); },
         SQLITE_CONSTRAINT, "database step: ", "UNIQUE constraint failed: t.id"},
        {"a parameter the statement lacks",
         [](SqliteConnection& db) { SqliteStatement(db, "SELECT name FROM t WHERE id = ?").bind(2, "x"); },
         SQLITE_RANGE, "database bind: ", "column index out of range"},
        {"a script that does not parse", [](SqliteConnection& db) { db.exec("CREATE TABLE"); }, SQLITE_ERROR,
         "database: ", "incomplete input"},
        {"a double-quoted word that names nothing, with strict names",
         [](SqliteConnection& db) {
             // Strict names are chosen when a connection opens, so this case opens a second one on
             // the same file. m_db keeps its default options for the other cases.
             SqliteConnection strict(db.path());
             SqliteConnection::OpenOptions options;
             options.strictNames = true;
             SqliteStatement(strict.open(options), "SELECT \"nosuch\" FROM t");
         },
         SQLITE_ERROR, "database prepare: ", "no such column: nosuch"},
    };
    for (const Case& c : cases) {
        try {
            c.run(m_db);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const SqliteError& error) {
            // SQLite may report an extended code whose low byte is the primary one. A duplicate
            // primary key is 1555, or 0x613, and 0x613 & 0xff gives 19, which is
            // SQLITE_CONSTRAINT.
            EXPECT_EQ(error.code() & 0xff, c.code) << c.name;
            // Searching backwards from position 0 can match only at the very start, so a result of
            // 0 means that what() begins with the expected prefix.
            EXPECT_EQ(std::string(error.what()).rfind(c.what, 0), 0u) << c.name << ": " << error.what();
            EXPECT_NE(error.message().find(c.sqliteMessage), std::string::npos) << c.name << ": " << error.message();
        }
    }
    // The connection goes on working after each of them.
    SqliteStatement count(m_db, "SELECT COUNT(*) FROM t");
    ASSERT_TRUE(count.step());
    // These are the two rows from SetUp: the refused duplicate insert added none.
    EXPECT_EQ(count.int64At(0), 2);
}

TEST_F(SqliteWrapperTest, OpeningFailsClearlyAndLeavesTheConnectionClosed)
{
    SqliteConnection::OpenOptions noCreate;
    noCreate.create = false;
    SqliteConnection::OpenOptions badSetup;
    badSetup.setup = "PRAGMA nonsense(";
    const struct {
        const char* name;
        std::string path;
        SqliteConnection::OpenOptions options;
        int code;
    } cases[] = {
        {"a missing file that must not be created", m_dir.file("missing.sqlite3"), noCreate, SQLITE_CANTOPEN},
        {"a set-up statement that fails", m_dir.file("other.sqlite3"), badSetup, SQLITE_ERROR},
    };
    for (const auto& c : cases) {
        SqliteConnection db(c.path);
        try {
            db.open(c.options);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const SqliteError& error) {
            EXPECT_EQ(error.code() & 0xff, c.code) << c.name;
        }
        // The set-up statement needs an open database to run on, so its case shows that a failure
        // after the file was opened also ends with a closed connection.
        EXPECT_FALSE(db.isOpen()) << c.name;
        EXPECT_THROW(db.exec("SELECT 1"), SqliteError) << c.name;
    }
}

TEST_F(SqliteWrapperTest, ColumnsReadByNameOrPositionWithNullAsAbsent)
{
    SqliteStatement query(m_db, "SELECT id, name, size FROM t ORDER BY id");
    ASSERT_TRUE(query.step());
    EXPECT_EQ(query.text("name"), "one");
    EXPECT_EQ(query.textAt(1), "one");
    EXPECT_EQ(query.int64("size"), 10);
    EXPECT_FALSE(query.isNullAt(2));
    ASSERT_TRUE(query.step());
    EXPECT_EQ(query.text("name"), std::nullopt);
    // textAt() turns NULL into an empty string, whereas text() gives nullopt. A caller reading by
    // position has to ask isNullAt() to tell NULL from empty text.
    EXPECT_EQ(query.textAt(1), "");
    EXPECT_TRUE(query.isNullAt(2));
    // A column name the result lacks raises nothing and reads as 0.
    EXPECT_EQ(query.int32("no such column"), 0);
    EXPECT_FALSE(query.step());
}

TEST_F(SqliteWrapperTest, ARunStatementIsReadyForTheNextValues)
{
    SqliteStatement insert(m_db, "INSERT INTO t(id, name, size) VALUES(?, ?, ?)");
    // Parameters count from 1, while columns count from 0. run() leaves the statement reset, so
    // the same object can take the values of row 4 below without being prepared again.
    insert.bind(1, std::int64_t{3}).bind(2, "three").bind(3, std::optional<std::int64_t>(30)).run();
    // An INTEGER PRIMARY KEY column is the rowid itself, so the id bound above comes back as the
    // last rowid.
    EXPECT_EQ(m_db.lastInsertRowid(), 3);
    EXPECT_EQ(m_db.changes(), 1);
    // The bindings were cleared with the reset: what is not bound again is NULL.
    insert.bind(1, std::int64_t{4}).run();
    SqliteStatement query(m_db, "SELECT name, size FROM t WHERE id = ?");
    query.bind(1, std::int64_t{4});
    ASSERT_TRUE(query.step());
    EXPECT_TRUE(query.isNullAt(0));
    EXPECT_TRUE(query.isNullAt(1));
}

} // namespace
