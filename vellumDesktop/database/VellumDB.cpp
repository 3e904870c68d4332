/*
 * Gives table classes their shared way of running SQL on one connection and turning failures into
 * exceptions. Prepare() yields a statement, Next() steps a select and ExecuteOrRaise() runs a
 * change; both report through Raise(), which throws. The schema checks, the repair and the
 * name/value helpers are built from these. The connection is either created here from a path, and
 * must then be opened before statements are run, or borrowed from a transaction or session that
 * has it open.
 */
#include "database/VellumDB.h"

#include <sqlite3.h>

#include "common/QNException.h"
#include "database/VellumDBSession.h"
#include "database/VellumDBTransaction.h"
#include "common/QNUtilDate.h"
#include "common/VellumUtilDate.h"

VellumDB::VellumDB(std::string path)
    : m_connection(std::make_shared<VellumDBDetail::DatabaseConnection>(std::move(path)))
{ }

// Holds a share of the transaction's connection, so the connection object outlives neither
// holder's need of it; the flag turns CloseContents_DB() into a no-op.
VellumDB::VellumDB(VellumDBTransaction& transaction)
    : m_connection(transaction.connection()), m_borrowedConnection(true)
{ }

VellumDB::VellumDB(VellumDBSession& session) : m_connection(session.connection()), m_borrowedConnection(true)
{ }

VellumDB::~VellumDB() = default;

sqlite3* VellumDB::OpenContents_DB()
{
    return m_connection->Open();
}

void VellumDB::CloseContents_DB()
{
    if (!m_borrowedConnection)
        m_connection->Close();
}

VellumDB::Statement VellumDB::Prepare(std::string_view sql)
{
    return Statement(m_connection->statements(), sql);
}

// False means the rows have ended, or that the schema lacks what the query names; the caller
// cannot tell these apart. The code comes from the statement, the message from the connection, so
// no other statement may run between the failing step and the raise.
bool VellumDB::Next(Statement& query) const
{
    if (query.step())
        return true;
    if (query.failedOnDatabase())
        Raise(query.errorCode(), m_connection->errorMessage(), std::nullopt);
    return false;
}

std::string VellumDB::CurrentUTCTime()
{
    return VellumUtil::ConvertFromLocalToUTCStr(QNUtil::now(), VellumUtil::kLibraryTimeFormat);
}

// Doubling an inner quote keeps it part of the name: a"b becomes "a""b".
std::string VellumDB::QuoteName(std::string_view name)
{
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    quoted += '"';
    return quoted;
}

// The comparison is exact, including case, although SQLite itself ignores ASCII case in column
// names: "ID" is refused when the list holds "id".
bool VellumDB::IsColumnOf(std::string_view column, std::span<const std::string_view> columns)
{
    for (const auto& name : columns) {
        if (name == column)
            return true;
    }
    return false;
}

void VellumDB::Raise(int code, const std::string& reason, const std::optional<std::string>& userInfo)
{
    QNUserInfo info;
    if (userInfo)
        info["userinfo"] = *userInfo;
    throw QNException(QNExceptionName::kDataBase, code, reason, std::move(info));
}

// Reads the connection's last error, so it must be called before any further statement on that
// connection overwrites it.
void VellumDB::Raise(const std::optional<std::string>& userInfo) const
{
    Raise(m_connection->errorCode(), m_connection->errorMessage(), userInfo);
}

int VellumDB::GetDBVersion()
{
    if (!TableIsExisting("db_info"))
        return 1;
    Statement query = Prepare("SELECT value FROM db_info WHERE name = ?");
    query.bind(1, "version");
    if (!Next(query))
        return 1;
    return query.int32("value");
}

bool VellumDB::TableIsExisting(const std::string& table)
{
    Statement query = Prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?");
    query.bind(1, table);
    return Next(query);
}

bool VellumDB::IsExistColumn(const std::string& table, const std::string& column)
{
    return Prepare("SELECT " + QuoteName(column) + " FROM " + QuoteName(table)).ok();
}

// COUNT(*) gives one row even for an empty table, so the 0 of the other branch stands for a
// missing table. A busy or damaged database raises in Next() instead.
int VellumDB::GetRowsFromTable(const std::string& table)
{
    Statement query = Prepare("SELECT COUNT(*) AS count FROM " + QuoteName(table));
    return Next(query) ? query.int32("count") : 0;
}

void VellumDB::RestoreDB(std::int32_t contentsId)
{
    // Keyed by id, not by row counts, so a repair never removes another content's row.
    if (contentsId <= 0)
        return;
    // Yields a row when the id is in library_contents but not in library_contents_info. With id 7
    // in both tables, or in neither, nothing comes back and nothing is deleted.
    Statement find = Prepare("SELECT id FROM library_contents WHERE id = ?1 AND NOT EXISTS (SELECT 1 FROM "
                             "library_contents_info WHERE library_contents_info.id = library_contents.id)");
    find.bind(1, contentsId);
    if (!Next(find))
        return; // nothing half-registered
    const std::int64_t orphan = find.int64("id");

    Statement remove = Prepare("DELETE FROM library_contents WHERE id = ?");
    remove.bind(1, orphan);
    // The code is passed as 0, not taken from the connection, so callers can recognise a failed
    // repair by its message alone.
    if (!remove.execute())
        Raise(0, m_connection->errorMessage(), std::nullopt);
}

// The order matters: the table has to exist before it is altered, and the indexes come last
// because they may name a column that an upgrade adds. A failed creation is the one change here
// that raises.
void VellumDB::CreateTableWithUpgrades(const char* table, const char* createSql, const char* failMessage,
                                       std::initializer_list<ColumnUpgrade> upgrades,
                                       std::initializer_list<const char*> indexes)
{
    if (!TableIsExisting(table)) {
        Statement create = Prepare(createSql);
        ExecuteOrRaise(create, std::string(failMessage));
    }
    for (const auto& [column, alter] : upgrades) {
        if (!IsExistColumn(table, column))
            Prepare(alter).execute(); // outcome ignored: a read-only file keeps its old columns
    }
    for (const char* index : indexes)
        Prepare(index).execute(); // lookups only get faster; never a reason to fail
}

void VellumDB::ExecuteOrRaise(Statement& statement, const std::optional<std::string>& failMessage)
{
    if (!statement.execute())
        Raise(failMessage);
}

void VellumDB::InsertNameValue(const char* table, const std::optional<std::string>& name,
                               const std::optional<std::string>& value, const char* failMessage)
{
    Statement insert = Prepare(std::string("INSERT INTO ") + QuoteName(table) + "(name,value) VALUES(?,?)");
    insert.bind(1, name).bind(2, value);
    ExecuteOrRaise(insert, std::string(failMessage));
}

// The bind order is the reverse of InsertNameValue(): value first, then name. A name without a row
// changes nothing and still succeeds, as does an absent name, since name=NULL matches no row in
// SQL.
void VellumDB::UpdateNameValue(const char* table, const std::optional<std::string>& name,
                               const std::optional<std::string>& value, const char* failMessage)
{
    Statement update = Prepare(std::string("UPDATE ") + QuoteName(table) + " SET value=? WHERE name=?");
    update.bind(1, value).bind(2, name);
    ExecuteOrRaise(update, std::string(failMessage));
}

// Deleting a name that has no row is a success, not an error.
void VellumDB::DeleteNameValue(const char* table, const std::string& name, const char* failMessage)
{
    Statement remove = Prepare(std::string("DELETE FROM ") + QuoteName(table) + " WHERE name=?");
    remove.bind(1, name);
    ExecuteOrRaise(remove, std::string(failMessage));
}

// There are three outcomes: the outer optional is empty when no row exists, the inner one is empty
// when the row holds NULL, and otherwise the text is returned. Callers must check the outer one
// first.
std::optional<std::optional<std::string>> VellumDB::SelectNameValue(const char* table, const std::string& name)
{
    Statement query = Prepare(std::string("SELECT value FROM ") + QuoteName(table) + " WHERE name=?");
    query.bind(1, name);
    if (!Next(query))
        return std::nullopt;
    return query.text("value");
}
