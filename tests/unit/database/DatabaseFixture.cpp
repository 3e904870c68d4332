/*
 * Gives database tests the paths of the three database files and raw SQL access that bypasses the
 * classes under test. Each SQL helper opens its own connection and closes it before returning, so
 * none stays open between a test's steps.
 */
#include "tests/unit/database/DatabaseFixture.h"

#include <sqlite3.h>

#include "common/VellumUtilPath.h"

namespace {

// No path from the lookup becomes an empty string, since the callers return plain strings.
std::string existingFile(int kind)
{
    auto path = VellumUtil::GetFilePath(kind, true);
    return path ? *path : std::string();
}

} // namespace

std::string DatabaseFixture::libraryPath() const
{
    return existingFile(VellumUtil::LibraryDB);
}
std::string DatabaseFixture::identityPath() const
{
    return existingFile(VellumUtil::IdentityDB);
}
std::string DatabaseFixture::configPath() const
{
    return existingFile(VellumUtil::ConfigDB);
}

void DatabaseFixture::execSql(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    // On failure this leaves only execSql, not the calling test, which carries on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql;
    // The message is allocated by SQLite and must go back through sqlite3_free, which accepts null
    // when there was no error.
    sqlite3_free(error);
    sqlite3_close(db);
}

std::optional<std::string> DatabaseFixture::queryText(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    std::optional<std::string> result;
    // SQL that does not compile ends in nullopt just like an empty result or a NULL, so a typing
    // mistake in a query looks like a value that is not there.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW &&
        sqlite3_column_type(stmt, 0) != SQLITE_NULL)
        result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // The text was copied into the result first, because SQLite's pointer ends with the statement.
    // The statement goes before the connection, which sqlite3_close would otherwise refuse to
    // close.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

int DatabaseFixture::queryInt(const std::string& path, const std::string& sql)
{
    const auto text = queryText(path, sql);
    // No row, NULL and a stored 0 all give 0. Text that does not begin with a number makes
    // std::stoi throw.
    return text ? std::stoi(*text) : 0;
}
